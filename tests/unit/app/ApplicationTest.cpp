/*
 * Pins the program's exact name and version text; changing either fails here.
 */
#include <gtest/gtest.h>

#include "app/Application.h"

TEST (Application, NameAndVersion)
{
    EXPECT_STREQ (Application::applicationName, "KLVUpdateProgram");
    EXPECT_STREQ (Application::applicationVersion, "0.0.0.1");
}
