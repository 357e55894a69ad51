// The interface as a caller meets it: the info text, the missing-input boxes, the
// message pump's handling of WM_QUIT and zero control handles.

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "worker_fixture.h"

namespace kvr::test {
namespace {

// WorkerTest supplies the module, the probe window and controls, the recorded message boxes, the
// temporary folder and the call helpers used below.
class ExportsTest : public WorkerTest {};

TEST_F(ExportsTest, InfoTextIsOneConstantString) {
    const kvr_ex::InfoFunction info = module.info();
    ASSERT_NE(info, nullptr);
    const char* first = info();
    // Two calls must return the same pointer: one constant buffer, not a text rebuilt on each
    // call.
    EXPECT_EQ(first, info());
    const std::string text = first;
    // rfind with start 0 returns 0 only when the text begins with this prefix.
    EXPECT_EQ(
        text.rfind("KVR Extended Dynamic-link library\r\nversion 1.7 (build 07.07.2005)\r\n\r\n"
                   "All functions written by ",
                   0),
        0u);
    const std::size_t contacts = text.find("\r\nContacts: <");
    ASSERT_NE(contacts, std::string::npos);
    EXPECT_EQ(text.back(), '>');
    // No line break may follow the contacts line, so the text ends there with the closing '>'.
    EXPECT_EQ(text.find("\r\n", contacts + 2), std::string::npos) << "five lines, no final break";
}

struct MissingInputCase {
    const char* exportName;
    const char* words;
};

class MissingInputTest : public WorkerTest,
                         public ::testing::WithParamInterface<MissingInputCase> {};

TEST_P(MissingInputTest, ShowsTheBoxAndLeavesTheControlsAlone) {
    SetWindowTextA(probe.label(), "untouched");
    const std::string missing = temp.text("nothing here");
    // The call must fail without creating the missing path, which the last check confirms.
    EXPECT_FALSE(call(GetParam().exportName, missing, ""));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, kCaption);
    // The expected text is the case's words, ": \r\n", the path, then "\r\nProcess abortred.",
    // spelled exactly as the export produces it.
    EXPECT_EQ(boxes.boxes()[0].text,
              std::string(GetParam().words) + ": \r\n" + missing + "\r\nProcess abortred.");
    EXPECT_EQ(boxes.boxes()[0].owner, probe.window());
    // The label keeps only the text set before the call, so the worker wrote no status text.
    EXPECT_EQ(probe.texts(), std::vector<std::string>{"untouched"});
    EXPECT_FALSE(PathExists(missing));
}

INSTANTIATE_TEST_SUITE_P(
    AllWorkers, MissingInputTest,
    ::testing::Values(MissingInputCase{"_DecompressPbo", "File does not exists"},
                      MissingInputCase{"_CompressPbo", "Directory does not exists"},
                      MissingInputCase{"_PackPbo", "Directory does not exists"}),
    [](const auto& test) { return CaseName(test.param.exportName); });

TEST_F(ExportsTest, PackersRefuseAGivenButMissingDestination) {
    MakeFolders(temp.text("src"));
    const std::string missing = temp.text("no dest");
    for (const char* name : {"_CompressPbo", "_PackPbo"}) {
        // Each of the two packers refuses the destination and shows its own box, which is why two
        // boxes are expected.
        EXPECT_FALSE(call(name, temp.text("src"), missing)) << name;
    }
    ASSERT_EQ(boxes.boxes().size(), 2u);
    for (const auto& box : boxes.boxes())
        EXPECT_EQ(box.text, "Directory does not exists: \r\n" + missing + "\r\nProcess abortred.");
}

TEST_F(ExportsTest, UncreatableArchiveShowsItsBox) {
    MakeFolders(temp.text("src"));
    WriteTreeFile(temp.text(), "src\\a.txt", {'a', 'b', 'c'});
    // A folder where the archive should go cannot be created as a file.
    MakeFolders(temp.text("out\\src.pbo"));
    for (const char* name : {"_CompressPbo", "_PackPbo"}) {
        EXPECT_FALSE(call(name, temp.text("src"), temp.text("out"))) << name;
    }
    ASSERT_EQ(boxes.boxes().size(), 2u);
    for (const auto& box : boxes.boxes()) {
        EXPECT_EQ(box.caption, kCaption);
        // The archive path is the destination folder plus the source folder's name with ".pbo".
        EXPECT_EQ(box.text, "Cann't create file: \r\n" + (temp.text("out\\src.pbo")) +
                                "\r\nFile can be opened by other process.");
    }
    // The bar's range is already set to 1000 when creation fails, but its position stays at 0.
    EXPECT_EQ(probe.barPosition(), 0);
    EXPECT_EQ(probe.barMaximum(), 1000);
}

TEST_F(ExportsTest, QuitPostedDuringACallIsConsumedAndTheCallSucceeds) {
    WriteFileBytes(temp.text("a.pbo"), MakeTestArchive({Stored("x.txt", {'x'})}));
    // The WM_QUIT is posted to this thread before the call. The call must still succeed, and the
    // later PeekMessageA shows the quit message was taken off the queue.
    PostQuitMessage(7);
    EXPECT_TRUE(unpack(temp.text("a.pbo"), temp.text()));
    // Entries go into a folder named after the archive without its extension: a.pbo becomes
    // a\x.txt.
    EXPECT_EQ(ReadFileBytes(temp.text("a\\x.txt")), Bytes{'x'});
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ExportsTest, ZeroControlHandlesDoNotStopAWorker) {
    WriteTreeFile(temp.text(), "src\\a.txt", Bytes(5000, 'q'));
    const std::string src = temp.text("src");
    const std::string out = temp.text();
    using Export = kvr_ex::WorkerFunction;
    const Export compressPbo = module.worker("_CompressPbo");
    const Export decompressPbo = module.worker("_DecompressPbo");
    const Export packPbo = module.worker("_PackPbo");
    // Null window, bar and label handles must not stop any of the three exports.
    ASSERT_TRUE(compressPbo(nullptr, src.c_str(), out.c_str(), nullptr, nullptr));
    // This unpacks the src.pbo just built into x, so its file lands at x\src\a.txt.
    ASSERT_TRUE(decompressPbo(nullptr, (temp.text("src.pbo")).c_str(), (temp.text("x")).c_str(),
                              nullptr, nullptr));
    EXPECT_EQ(ReadFileBytes(temp.text("x\\src\\a.txt")), Bytes(5000, 'q'));
    ASSERT_TRUE(packPbo(nullptr, src.c_str(), out.c_str(), nullptr, nullptr));
}

}  // namespace
}  // namespace kvr::test
