// The resources are linked through the object files that qt_add_resources
// adds to this target; this file only gives the library a translation unit.
namespace mirvo_resources_anchor { int unused = 0; }
