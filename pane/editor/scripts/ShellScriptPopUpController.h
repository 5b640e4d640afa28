#pragma once

#include "pane/editor/scripts/ScriptPopUpController.h"

#include "model/scripts/ShellScript.h"

#include <QColor>

#include <memory>

class ComVantorel_FerloShellScriptEditor;

// Chooses the shell script of a script condition or action: "embedded
// script" first, then the script files of the sheet's list for the row's use (a file alias, or a
// path string as old rules stored it; same-named files are told apart by
// their folder's name), then "Other…", which takes only executable files.
//
// The embedded item holds the controller's own copy of the embedded
// ComVantorel_FerloShellScript; scriptValue() hands the row a copy with
// the editor's interpreter and text. The editor colours the script for its
// interpreter (bash for one the interpreter table does not know), in the
// colours of the theme file "Ferlo.xccolortheme" when the user has one.
class ComVantorel_FerloShellScriptPopUpController : public ComVantorel_FerloScriptPopUpController {
    Q_OBJECT

public:
    static QString colorThemeFileName() { return QStringLiteral("Ferlo.xccolortheme"); }

    explicit ComVantorel_FerloShellScriptPopUpController(QObject* parent = nullptr);

    bool isCriteria() const { return isCriteria_; }
    void setIsCriteria(bool isCriteria) { isCriteria_ = isCriteria; }

    // The theme file; by default the one in the program's data folder.
    void setColorThemePath(const QString& path) { colorThemePath_ = path; }

    // A regular file the user may execute.
    static bool isExecutableFile(const QString& path);
    // "r g b", each from 0 to 1; black for anything else.
    static QColor colorFromString(const QString& text);

    bool isEmbeddedScript() const override;
    void setObjectValue(const Value& object) override;

    // For the embedded script with its editor made, a copy holding the
    // editor's interpreter and text.
    Value scriptValue() override;

    QWidget* embeddedView(QWidget* parent = nullptr) override;
    ComVantorel_FerloShellScriptEditor* editor() const;
    // Colours and instructions for the interpreter in the shell field.
    void switchLanguage();

protected:
    QString toolTipForObject(const Value& object) const override;
    bool isObjectValid(const Value& object) const override;
    void chooseNew() override;

private:
    using ScriptPtr = std::shared_ptr<ComVantorel_FerloShellScript>;

    void useEmbeddedScript(const ScriptPtr& script);
    void fillEditor();
    void configureColors();

    bool isCriteria_ = false;
    ScriptPtr embedded_;
    QPointer<ComVantorel_FerloShellScriptEditor> editor_;
    QString colorThemePath_;
};
