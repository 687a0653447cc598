#pragma once
// "MS Sans Serif", the face the dialogs were designed with, exists on few
// systems: this falls back to faces with similar metrics, then to whatever
// sans-serif face the system has.
#include <QFont>

QFont DialogFont(qreal points, bool bold = false);
