/*
 * Checks how the probe's report becomes a platform, and how a build for that platform is chosen
 * from resource folders and held against the sums listed beside it. Two of the lookup tests fill a
 * temporary folder, builds first and their SHA256SUMS after, and then ask for the artifact. The
 * last test passes no folders, so it depends on builds being present in the default ones.
 */
#include "tunnel/SessionTunnelBundledHelper.h"
#include "tunnel/SessionTunnelHelperPlatform.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

using Platform = SessionTunnelHelperPlatform;

// An empty platform means that the report has to be refused, not that the case is left open.
struct ProbeCase {
    const char *data;
    std::optional<Platform> platform;
};

TEST(SessionTunnelHelperPlatformTest, ReadsTheProbesReport)
{
    // Case and blanks around a field don't matter, and a third field is ignored. An empty field
    // still counts as one: "linux||x86_64" has an empty architecture and is refused, though a
    // usable word follows.
    const ProbeCase cases[] = {
        {"Linux|x86_64", Platform::linuxAMD64},     {"Darwin|arm64", Platform::darwinARM64},
        {"DARWIN|AARCH64", Platform::darwinARM64},  {" linux |\taarch64\r\n", Platform::linuxARM64},
        {"linux|x86_64|extra", Platform::linuxAMD64}, {"Linux|amd64", Platform::linuxAMD64},
        {"linux", std::nullopt},                    {"", std::nullopt},
        {"|x86_64", std::nullopt},                  {"linux|", std::nullopt},
        {"linux||x86_64", std::nullopt},            {"unknown|unknown", std::nullopt},
        {"freebsd|amd64", std::nullopt},            {"linux|armv7l", std::nullopt},
        {"linux|i686", std::nullopt},
    };
    for (const ProbeCase &c : cases)
        EXPECT_EQ(SessionTunnelHelperPlatforms::parseProbeData(QString::fromUtf8(c.data)), c.platform) << c.data;
    // Raw values are matched exactly, unlike the probe's words: a capital letter or an underscore
    // for the hyphen gives nothing.
    EXPECT_EQ(fromRawValue<Platform>("darwin-arm64"), Platform::darwinARM64);
    EXPECT_EQ(fromRawValue<Platform>("Darwin-arm64"), std::nullopt);
    EXPECT_EQ(fromRawValue<Platform>("darwin_arm64"), std::nullopt);
    EXPECT_EQ(SessionTunnelHelperPlatforms::artifactName(Platform::linuxARM64), "tidewell-tunnel-linux-arm64");
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A resources folder laid out as the application's: builds, and the sums written beside them.
class HelperFolder
{
public:
    // Leaves SHA256SUMS as it is, so changing a build after writeSums makes its listed sum stale.
    void put(const QString &relative, const QByteArray &bytes) { TestFiles::write(root.filePath(relative), bytes); }
    // Lists the files of `folder` (relative to the root) with their sums; `wrong` gets a false sum.
    void writeSums(const QString &folder, const QStringList &names, const QString &wrong = {})
    {
        // The list holds only the names given in this call, so a name listed earlier has to be
        // passed again to stay in it.
        QByteArray list;
        for (const QString &name : names) {
            // The sum is taken from the bytes on disk now, so each build must be put before it is
            // listed.
            const QByteArray bytes = TestFiles::read(root.filePath(folder + u'/' + name));
            // One line is 64 hex digits, two blanks and the name. The false sum has the same
            // length, so the line keeps its form and only the comparison can fail.
            list += (name == wrong ? QString(64, u'0') : sha256(bytes)).toLatin1() + "  " + name.toUtf8() + '\n';
        }
        TestFiles::write(root.filePath(folder + QStringLiteral("/SHA256SUMS")), list);
    }
    QStringList folders() const { return {root.path()}; }

    // Public so that a test can also delete files in it; the folder goes away with this object.
    QTemporaryDir root;
};

// Spelled out rather than taken from artifactName, so a change of the naming there has to be made
// here too.
const QString amd64 = QStringLiteral("tidewell-tunnel-linux-amd64");

TEST(SessionTunnelBundledHelperTest, PrefersACompressedBuildAndCarriesTheExecutablesSum)
{
    HelperFolder folder;
    folder.put("SessionTunnelHelpers/" + amd64, "plain build");
    folder.put(amd64 + ".gz", "packed build");
    folder.writeSums("SessionTunnelHelpers", {amd64});
    folder.writeSums(".", {amd64 + ".gz"});
    // The gzip copy at the top lists no sum for the executable beside it: not offered.
    std::optional<SessionTunnelBundledHelper::Artifact> found =
        SessionTunnelBundledHelper::artifact(Platform::linuxAMD64, folder.folders());
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->isGzipCompressed);
    EXPECT_EQ(found->data, "plain build");
    EXPECT_EQ(found->sha256, sha256("plain build"));

    // These bytes are not a real gzip stream, so the sum expected below can only come from the
    // executable's own entry in the list, not from unpacking the data.
    folder.put("SessionTunnelHelpers/" + amd64 + ".gz", "packed build");
    folder.writeSums("SessionTunnelHelpers", {amd64, amd64 + ".gz"});
    found = SessionTunnelBundledHelper::artifact(Platform::linuxAMD64, folder.folders());
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->isGzipCompressed);
    EXPECT_EQ(found->data, "packed build");
    EXPECT_EQ(found->sha256, sha256("plain build"));
}

TEST(SessionTunnelBundledHelperTest, SkipsEmptyUnlistedAndAlteredBuilds)
{
    HelperFolder folder;
    // The empty archive gets a correct sum below, so it is its emptiness that rules it out and the
    // plain build is taken instead.
    folder.put("SessionTunnelHelpers/" + amd64 + ".gz", {});
    folder.put("SessionTunnelHelpers/" + amd64, "plain build");
    folder.writeSums("SessionTunnelHelpers", {amd64, amd64 + ".gz"});
    std::optional<SessionTunnelBundledHelper::Artifact> found =
        SessionTunnelBundledHelper::artifact(Platform::linuxAMD64, folder.folders());
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->isGzipCompressed);

    // A build altered after its sum was recorded is never offered.
    folder.put("SessionTunnelHelpers/" + amd64, "plain build, altered");
    EXPECT_FALSE(SessionTunnelBundledHelper::artifact(Platform::linuxAMD64, folder.folders()));
    // Now the plain build's sum is false and the archive isn't listed at all.
    folder.writeSums("SessionTunnelHelpers", {amd64}, amd64);
    EXPECT_FALSE(SessionTunnelBundledHelper::artifact(Platform::linuxAMD64, folder.folders()));
    // Without a list nothing can be checked, so the build is refused although its file is still
    // there.
    QFile::remove(folder.root.filePath(QStringLiteral("SessionTunnelHelpers/SHA256SUMS")));
    EXPECT_FALSE(SessionTunnelBundledHelper::artifact(Platform::linuxAMD64, folder.folders()));
    EXPECT_FALSE(SessionTunnelBundledHelper::artifact(Platform::darwinARM64, folder.folders()));
    // A folder that doesn't exist gives no artifact, just as one without a matching build does.
    EXPECT_FALSE(SessionTunnelBundledHelper::artifact(Platform::linuxAMD64, {QStringLiteral("/nonexistent")}));
}

// The builds of this tree, as the application finds them beside its program folder.
TEST(SessionTunnelBundledHelperTest, FindsTheBuildsOfThisTree)
{
    // Any architecture other than arm64 is tested with the amd64 build, and the Linux builds are
    // looked up whatever system runs the test.
    const bool arm = QSysInfo::currentCpuArchitecture() == QLatin1String("arm64");
    const Platform platform = arm ? Platform::linuxARM64 : Platform::linuxAMD64;
    const std::optional<SessionTunnelBundledHelper::Artifact> found = SessionTunnelBundledHelper::artifact(platform);
    ASSERT_TRUE(found) << "looked in " << SessionTunnelBundledHelper::defaultResourceFolders().join(", ").toStdString();
    EXPECT_TRUE(found->isGzipCompressed);
    // The two bytes that open every gzip stream.
    EXPECT_EQ(found->data.left(2), QByteArray("\x1f\x8b"));
    // The sum must be that of the unpacked executable stored beside the archive, not that of the
    // archive in found->data.
    const QByteArray executable = TestFiles::read(QDir(SessionTunnelBundledHelper::defaultResourceFolders().first())
                                                      .filePath(QStringLiteral("SessionTunnelHelpers/")
                                                                + SessionTunnelHelperPlatforms::artifactName(platform)));
    EXPECT_EQ(found->sha256, sha256(executable));
}

}  // namespace
