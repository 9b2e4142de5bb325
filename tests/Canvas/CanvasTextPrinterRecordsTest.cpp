// The Canvas records of text output and of the printer target: their
// signatures in order, and the four OpenPrinter forms without a window
// sharing one handler.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DrawBindings.h"
#include "DrawFrame.h"

namespace {

// Reads the binding tables directly, without a processor or a window. Signatures turns a group
// into a list of texts so that a whole table can be compared at once, while the second test
// compares handler pointers to see which records lead to the same function.
std::vector<std::string> Signatures(ZkBindingGroup group) {
  std::vector<std::string> texts;
  for (int i = 0; i < group.Count; ++i) texts.push_back(group.Records[i].Signature);
  return texts;
}

TEST(CanvasTextPrinterRecordsTest, SignaturesInTheirOrder) {
  const std::vector<std::string> text = {
      "Canvas::OutText(number, number, refer object BaseString)",
      "Canvas::OutText(number, number, number, number, refer object BaseString, int)",
      "Canvas::OutText(refer object RECT, refer object BaseString, int)",
      "Canvas::GetStringRect(refer object BaseString)",
      "Canvas::GetStringRect(refer object BaseString, int)"};
  const std::vector<std::string> printer = {
      "Canvas::OpenPrinter(void)", "Canvas::OpenPrinter(int)", "Canvas::OpenPrinter(refer object String, int)",
      "Canvas::OpenPrinter(int, boolean)", "Canvas::OpenPrinter(int, refer object GWnd)",
      "Canvas::EnumPrinters(void)", "Canvas::StartPage(void)", "Canvas::EndPage(void)",
      "Canvas::IsRunPage(void)", "Canvas::GetPageOrient(void)", "Canvas::SetPageSize(int, int)",
      "Canvas::DlgPageSetup(void)", "Canvas::ClosePrinter(void)"};
  // Whole vectors are compared, so an added, missing, reordered or reworded record fails the test,
  // down to the spacing in a signature.
  EXPECT_EQ(Signatures(CanvasTextBindings()), text);
  EXPECT_EQ(Signatures(CanvasPrinterBindings()), printer);
}

TEST(CanvasTextPrinterRecordsTest, OpenPrinterFormsWithoutAWindowShareOneHandler) {
  ZkBindingGroup group = CanvasPrinterBindings();
  // Fatal on purpose of the fixed indices below: with fewer records, reading Records[4] could run
  // past the table.
  ASSERT_EQ(13, group.Count);
  std::set<ZelkHandler> handlers;
  for (int i = 0; i < group.Count; ++i) handlers.insert(group.Records[i].Handler);
  // Records 0 to 3 share one handler, so 13 records leave 13 - 3 = 10 different ones.
  EXPECT_EQ(10u, handlers.size());
  for (int i = 1; i < 4; ++i) EXPECT_EQ(group.Records[0].Handler, group.Records[i].Handler) << i;
  // Record 4 is the form that takes a GWnd, and it has a handler of its own.
  EXPECT_NE(group.Records[0].Handler, group.Records[4].Handler);
  ZkBindingGroup text = CanvasTextBindings();
  std::set<ZelkHandler> textHandlers;
  for (int i = 0; i < text.Count; ++i) textHandlers.insert(text.Records[i].Handler);
  // Five records and five handlers: no two text forms share one, unlike the printer forms.
  EXPECT_EQ(5u, textHandlers.size());
}

}  // namespace
