#pragma once

#include "tests/pemmet/LogCapture.h"

// Collects the log lines written while it lives.
using LogCapture = PemmetLogCapture;
