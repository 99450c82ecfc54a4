#pragma once

class QWidget;
class TBMainWindow;

// Accessible names and descriptions of the main window's controls, from the
// string table (keys "A11Y_..."), for screen readers and other assistive
// tools. Buttons that show a text are named by it; the others get a name of
// their own.
class TBWindowAccessibility {
public:
    // Names and describes every control of the window (once, after it is built).
    static void describe(TBMainWindow *window);
    // Names and describes one widget; a null widget is skipped.
    static void describe(QWidget *widget, const char *nameKey, const char *descriptionKey);
};
