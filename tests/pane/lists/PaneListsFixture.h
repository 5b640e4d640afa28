#pragma once

#include "tests/pane/lists/ListsFixture.h"

#include "pane/lists/PaneFolderLists.h"
#include "pane/shell/Pref.h"

#include <memory>

// A real pane controller with the lists installed, over the stored watched
// folders "Inbox" and "Desk" (each with an empty rule set).
class PaneListsFixture : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        inbox = watchedFolder(QStringLiteral("Inbox"));
        desk = watchedFolder(QStringLiteral("Desk"));
        ASSERT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(
            platform::Array{platform::Value(inbox), platform::Value(desk)}));
        for (const auto& folder : {inbox, desk})
            ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
        pref = std::make_unique<ComVantorel_FerloPref>();
        lists = ComVantorel_FerloPaneFolderLists::install(*pref);
    }
    void TearDown() override
    {
        pref.reset();
        ListsFixture::TearDown();
    }

    ComVantorel_FerloFolder::Ptr inbox, desk;
    std::unique_ptr<ComVantorel_FerloPref> pref;
    ComVantorel_FerloPaneFolderLists* lists = nullptr;
};
