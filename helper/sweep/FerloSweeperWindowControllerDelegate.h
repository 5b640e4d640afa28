#pragma once

class FerloSweeperWindowController;

// Hears when the sweeper window closed after its last tab ended.
class FerloSweeperWindowControllerDelegate {
public:
    virtual ~FerloSweeperWindowControllerDelegate() = default;
    virtual void sweeperWindowDidFinish(FerloSweeperWindowController* controller) = 0;
};
