#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace vexlo::session {
class KeyEditor;
}
namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

// The key editor's macro page as it stands until the macro editor takes it over: it shows
// the macro a macro assignment plays (the list of macros with that one selected, its events
// and the repeat count Apply keeps), and lets nothing be changed. The page's controls are
// the dialog's, found by control id. The window's thread only.
class MacroPageView {
public:
    using FindControl = std::function<QWidget*(int controlId)>;

    MacroPageView(FindControl find, const settings::Texts* texts);

    // Makes the page's controls read-only; once, after the dialog built them.
    void Build();
    // Shows the editor's macro list and the macro its Apply keeps.
    void Show(const session::KeyEditor& editor);
    // Column titles and the list's texts in the language of `index`.
    void ApplyTexts(int index);

private:
    QString Text(std::string_view key, int index) const;

    FindControl find_;
    const settings::Texts* texts_;
};

} // namespace vexlo::ui
