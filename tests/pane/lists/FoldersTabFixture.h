#pragma once

#include "tests/pane/lists/ListsFixture.h"

#include "pane/lists/FoldersTab.h"

#include <memory>

// The folders tab on real widgets, shown, with folders added as the user
// adds them.
class FoldersTabFixture : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        tab = std::make_unique<ComVantorel_FerloFoldersTab>(pane);
        tab->resize(800, 500);
        tab->show();
    }
    void TearDown() override
    {
        tab.reset();
        ListsFixture::TearDown();
    }

    // A watched folder `name` added to the end of the list, holding one
    // rule for each of `ruleNames`.
    ComVantorel_FerloFolder::Ptr addToTab(const QString& name, const QStringList& ruleNames)
    {
        const auto folder = watchedFolder(name);
        tab->folders().insertFolder(folder, -1);
        for (const QString& ruleName : ruleNames)
            tab->rules().addRuleForFolder(ruletest::stampRule(ruleName, QStringLiteral("x")), folder);
        return folder;
    }

    std::unique_ptr<ComVantorel_FerloFoldersTab> tab;
};
