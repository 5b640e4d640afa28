#pragma once

// Where the worker's pauses go: the sleeps between passes and before the
// first one. The process sleeps for real; tests hand the run a sleeper that
// only records the pauses and moves their clock along.
class ComVantorel_FerloSleeper {
public:
    virtual ~ComVantorel_FerloSleeper() = default;
    virtual void sleepForSeconds(double seconds) = 0;
};

// Sleeps the calling thread, resuming after interrupted sleeps.
class ComVantorel_FerloSystemSleeper final : public ComVantorel_FerloSleeper {
public:
    void sleepForSeconds(double seconds) override;
};
