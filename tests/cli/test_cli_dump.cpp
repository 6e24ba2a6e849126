#include "CliRunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(CliDump, DefaultAsJsonUsesFieldNames) {
    const CliRun r = runCli({"dump", "--default", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["Frequency"].toString(), "930.5125");
    EXPECT_EQ(o["SynthR"].toString(), "040011");
    EXPECT_EQ(o["SynthN"].toString(), "8A5C80");
    EXPECT_EQ(o["CapcodeA"].toString(), "1234560");
    EXPECT_EQ(o["CapcodeF"].toString(), "1234565");
    EXPECT_EQ(o["BandClass"].toInt(), 0);
    EXPECT_TRUE(o["CodeCOff"].toBool());
    EXPECT_EQ(o["BeepDivider"].toInt(), 2728);
    EXPECT_EQ(o["ChargerOff"].toString(), "1.44");
    EXPECT_EQ(o["CodeF"].toObject()["AlertCadence"].toString(), "11111111");
    EXPECT_EQ(o["CodeA"].toObject()["AlertTime"].toInt(), 25);
    EXPECT_EQ(o["CodeplugStamp"].toString(), "010204");
}

TEST(CliDump, ReadableFormAndUsageErrors) {
    const CliRun r = runCli({"dump", "--default"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("Frequency              930.5125 MHz"));
    EXPECT_TRUE(r.out.contains("CapcodeB               1234561"));

    EXPECT_EQ(runCli({"dump"}).exitCode, 2);
    EXPECT_EQ(runCli({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(runCli({}).exitCode, 2);
    const CliRun help = runCli({"dump", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--json"));
}
