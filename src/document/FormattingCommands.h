#pragma once
// The toolbar's formatting commands on the active document's control.
class RichTextBox;
class ToolbarButton;

enum class CharAttribute { Bold, Italic, Underline };

// Writes back the negation of the selection's attribute (a mixed selection
// stays as it is), then shows on the clicked button what the control reports.
// Each step runs even if the other failed; with no document (active is
// nullptr) both fail quietly and the button keeps its look.
void ToggleAttribute(RichTextBox *active, CharAttribute attribute, ToolbarButton *clicked);

// 0 left, 2 centre, 1 right on the paragraphs of the selection; no button is
// touched. Throws ControlError when there is no document.
void SetAlignment(RichTextBox *active, int alignment);
