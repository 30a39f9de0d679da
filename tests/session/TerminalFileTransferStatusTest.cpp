#include "session/TerminalFileTransferStatus.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kind = TerminalFileTransferKind;
using Status = TerminalFileTransferStatus;
using Progress = TerminalFileTransferProgress;

TEST(TerminalFileTransferStatus, ShowsTheTextOfItsKindAndPhaseOrTheReason)
{
    const struct {
        Status status;
        QString text;
        bool inProgress;
    } cases[] = {
        {Status::checking(Kind::upload), L10n::string(QStringLiteral("file_transfer.upload.checking")), true},
        {Status::transferring(Kind::download, std::nullopt), L10n::string(QStringLiteral("file_transfer.download.running")), true},
        {Status::transferring(Kind::upload, Progress(0.42, QStringLiteral("a.bin"), QStringLiteral("42%"))),
         L10n::string(QStringLiteral("file_transfer.upload.running")), true},
        {Status::completed(Kind::download), L10n::string(QStringLiteral("file_transfer.download.completed")), false},
        {Status::completed(Kind::upload), L10n::string(QStringLiteral("file_transfer.upload.completed")), false},
        {Status::failed(Kind::upload, QStringLiteral("No way.")), QStringLiteral("No way."), false},
        {Status{Kind::download, TerminalFileTransferPhase::failed, std::nullopt, std::nullopt},
         L10n::string(QStringLiteral("file_transfer.download.failed")), false},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(row.status.displayText(), row.text);
        EXPECT_NE(row.status.displayText(), QString()) << "a key without a text";
        EXPECT_EQ(row.status.isInProgress(), row.inProgress) << row.text.toStdString();
    }
    EXPECT_EQ(Status::completed(Kind::upload).progress, Progress(1.0, std::nullopt, std::nullopt));
    EXPECT_EQ(Status::failed(Kind::upload, QStringLiteral("x")).progress, std::nullopt);
}

TEST(TerminalFileTransferStatus, ClampsThePercentAndComparesEveryField)
{
    EXPECT_EQ(Progress(-0.5, {}, {}).percent, 0.0);
    EXPECT_EQ(Progress(1.7, {}, {}).percent, 1.0);
    EXPECT_EQ(Progress(std::nan(""), {}, {}).percent, 0.0);
    EXPECT_EQ(Progress(std::nullopt, {}, {}).percent, std::nullopt);
    EXPECT_NE(Progress(std::nullopt, {}, {}), Progress(0.0, {}, {}));
    // Only the detail differs: observers must hear of the newer one.
    EXPECT_NE(Status::transferring(Kind::upload, Progress(0.5, {}, QStringLiteral("a"))),
              Status::transferring(Kind::upload, Progress(0.5, {}, QStringLiteral("b"))));
}

}  // namespace
