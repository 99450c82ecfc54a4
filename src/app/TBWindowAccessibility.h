#pragma once

class QWidget;
class TBMainWindow;

// Accessible names and descriptions of the main window's controls, from the
// string table (keys "A11Y_..."), for screen readers and other assistive
// tools. Buttons that show a text are named by it; the others get a name of
// their own. Controls that show an icon only also get a tooltip ("TIP_...")
// naming the action and, where there is one, its key.
class TBWindowAccessibility {
public:
    // Names, describes and gives tooltips to every control of the window
    // (once, after it is built).
    static void describe(TBMainWindow *window);
    // Names and describes one widget; a null widget is skipped.
    static void describe(QWidget *widget, const char *nameKey, const char *descriptionKey);
};
