#pragma once

#include "pane/editor/scripts/TokenListTableModel.h"

#include <functional>

// The input table of the script attribute list: one row per entry (an
// attribute key, "ferlospot:" or "ferlobuiltin:" followed by an attribute
// name, or a format token standing for a custom token). A row is a grip,
// by which it is selected and dragged, and a pop-up of the entry
// (ComVantorel_FerloTokenListAttributeDelegate), which covers its cell; the
// model gives the entry's title for the pop-up's accessible text.
class ComVantorel_FerloTokenListInputModel : public ComVantorel_FerloTokenListTableModel {
    Q_OBJECT

public:
    static inline const QString mimeTypeName = QStringLiteral("com.vantorel.Ferlo.AppleScriptInputAttribute");
    enum Column { gripColumn = 0, attributeColumn = 1 };
    using Titler = std::function<QString(const platform::Value& entry)>;

    explicit ComVantorel_FerloTokenListInputModel(QObject* parent = nullptr);

    void setTitler(Titler titler) { titler_ = std::move(titler); }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Titler titler_;
};
