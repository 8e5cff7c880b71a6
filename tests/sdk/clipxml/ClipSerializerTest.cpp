// The part of the serializer that every format shares: the caller's buffer
// and the file written. The XML format does not write, so a format that
// writes a fixed document stands in for one that does.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/object/ComPtr.h"
#include "sdk/clipxml/ClipSerializer.h"
#include "sdk/element/ClipElements.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// The element is ignored and the text is fixed, so an empty clip will do as input and the results
// depend on the shared code alone.
class FixedTextSerializer final : public ClipSerializer {
public:
    HRESULT WriteText(IClipElement* /*element*/, std::string& text) override {
        text = "<ClipContent/>";
        return S_OK;
    }
    HRESULT ParseText(const char* /*text*/, IClipElement** out, IDataElement* /*owner*/) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
};

// Counts the characters without the terminating zero, so a buffer needs one byte more than the
// size passed with it.
constexpr int32_t DocumentSize = 14;  // "<ClipContent/>"

TEST(ClipSerializer, SerializeFollowsTheBufferRuleAndZeroesTheBuffer) {
    ComPtr<FixedTextSerializer> serializer = quenna::MakeObject<FixedTextSerializer>();
    ComPtr<ClipElement> clip = quenna::MakeObject<ClipElement>(nullptr);

    int32_t needed = -1;
    // A null buffer asks for the size alone. If the size pointer is null as well, there is nowhere
    // to put an answer and the call fails.
    EXPECT_EQ(S_OK, serializer->Serialize(clip.Get(), nullptr, 0, &needed));
    EXPECT_EQ(DocumentSize, needed);
    EXPECT_EQ(E_POINTER, serializer->Serialize(clip.Get(), nullptr, 0, nullptr));

    char buffer[24];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(E_OUTOFMEMORY, serializer->Serialize(clip.Get(), buffer, DocumentSize - 1, &needed));
    EXPECT_EQ('x', buffer[0]);  // nothing written

    // Set back, so that the 14 must come from this call and not from an earlier one.
    needed = -1;
    EXPECT_EQ(S_OK, serializer->Serialize(clip.Get(), buffer, DocumentSize, &needed));
    EXPECT_STREQ("<ClipContent/>", buffer);
    EXPECT_EQ(DocumentSize, needed);
    // With size 14 the terminator lands in buffer[14], one past the size, and buffer[15] keeps its
    // mark.
    EXPECT_EQ('x', buffer[DocumentSize + 1]);

    std::memset(buffer, 'x', sizeof buffer);
    // Size 20 exceeds the text, so bytes 14 to 19 are zeroed too. The size pointer may be null
    // when there is a buffer.
    EXPECT_EQ(S_OK, serializer->Serialize(clip.Get(), buffer, 20, nullptr));
    EXPECT_STREQ("<ClipContent/>", buffer);
    for (int i = DocumentSize; i < 20; ++i) EXPECT_EQ('\0', buffer[i]) << i;
    EXPECT_EQ('x', buffer[20]);  // the terminating byte past size is the caller's
}

TEST(ClipSerializer, SaveToFileWritesTheDocument) {
    corvane::test::TemporaryDirectory directory;
    ComPtr<FixedTextSerializer> serializer = quenna::MakeObject<FixedTextSerializer>();
    ComPtr<ClipElement> clip = quenna::MakeObject<ClipElement>(nullptr);
    const std::string path = directory.File("clip \xC3\xA9.xml");
    // If the file were not cut to its new length, the end of this longer text would remain after
    // the document.
    std::ofstream(path) << "old content that is longer than the document";

    ASSERT_EQ(S_OK, serializer->SaveToFile(clip.Get(), path.c_str()));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ("<ClipContent/>", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));

    // A missing parent folder is not created, and a folder cannot be written as a file; both end
    // in E_FAIL.
    EXPECT_EQ(E_FAIL, serializer->SaveToFile(clip.Get(), directory.File("missing/clip.xml").c_str()));
    EXPECT_EQ(E_FAIL, serializer->SaveToFile(clip.Get(), directory.Path().c_str()));
}

}  // namespace
