#include "platform/JsonArrayPieces.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// Read in pieces, a list must come out as QJsonDocument reads it whole: the same elements in
// the same order, and a text it refuses refused (a piece that is not JSON, or the text as one
// piece), at any size of piece.
TEST(JsonArrayPiecesTest, PiecesReadAsTheWholeTextReads)
{
    const QList<QByteArray> texts{
        "[]",
        " [ ] ",
        "[1]",
        "[1,2,3,4,5]",
        R"([{"a":[1,{"b":"]"}],"c":"x,y"},{"d":"\"},{"},"}}, "e\\",[[],{}] ,null])",
        "\n[\"\\u005d,\", {\"k\": [\"[\", \"{\"]}, 3]\n",
        // Not JSON: unclosed, extra closing, empty elements, trailing text, other values.
        "[1,2",
        "[1,2]]",
        "[1,,2]",
        "[1,2,]",
        "[1,2] x",
        R"(["a,b" "c"])",
        R"(["unclosed,1,2])",
        "{\"a\":1}",
        "\"[1,2]\"",
        "",
    };
    for (const QByteArray &text : texts) {
        QJsonParseError parsed;
        const QJsonDocument whole = QJsonDocument::fromJson(text, &parsed);
        const bool readable = parsed.error == QJsonParseError::NoError && whole.isArray();
        for (const qsizetype size : {1, 2, 3, 500}) {
            SCOPED_TRACE(text.toStdString() + " in pieces of " + std::to_string(size));
            const JsonArrayPieces pieces(text, size);
            QJsonArray read;
            bool refused = false;
            for (qsizetype index = 0; index < pieces.count() && !refused; ++index) {
                const std::optional<QJsonArray> elements = pieces.elements(index);
                refused = !elements;
                for (const QJsonValue element : elements.value_or(QJsonArray()))
                    read.append(element);
            }
            EXPECT_EQ(refused, !readable);
            if (readable) {
                EXPECT_EQ(read, whole.array());
            }
        }
    }
}

// A reader told to stop (a quit while a long list is read) gets no pieces, and does not look
// through the rest of the text first.
TEST(JsonArrayPiecesTest, AStopEndsTheLookingThrough)
{
    QByteArray text = "[";
    for (int index = 0; index < 100000; ++index)
        text += "{\"name\":\"host-" + QByteArray::number(index) + "\"},";
    text += "null]";
    const std::atomic<bool> going = false;
    EXPECT_EQ(JsonArrayPieces(text, 500, &going).count(), 201) << "100 001 elements";
    const std::atomic<bool> stopped = true;
    EXPECT_EQ(JsonArrayPieces(text, 500, &stopped).count(), 0);
}

}  // namespace
