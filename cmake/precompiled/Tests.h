// The test framework every test program reads (see Core.h).
#pragma once

#include <gtest/gtest.h>
