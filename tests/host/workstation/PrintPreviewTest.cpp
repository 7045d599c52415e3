#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/workstation/PrintPreview.h"
#include "host/workstation/WorkstationFixture.h"
#include "host/workstation/WorkstationWindow.h"
#include "support/ModalDriver.h"
#include "support/SqliteFile.h"

namespace korva::host::test {
namespace {

constexpr const char* kForm = "职业卫生体检复检登记表.pdc";

std::string PdfText(const std::string& pdf) {
  const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
  return text;
}

class PrintPreviewTest : public WorkstationTest {
 protected:
  void TearDown() override {
    TPrintPreview::SetSaveNameHook({});
    WorkstationTest::TearDown();
  }
  std::string FirstVisit(std::string* name) {
    *name = korva::test::QueryText(path_, "select Name from TJPersonRecs where FirstBarID = '' order by BarID");
    return korva::test::QueryText(path_, "select BarID from TJPersonRecs where FirstBarID = '' order by BarID");
  }
};

// What the plug-in's print button does: SetParam, then PrintReport through the host's
// interface. The workstation previews the form; the user saves it as a PDF.
TEST_F(PrintPreviewTest, PrintReportPreviewsTheFormAndSavesItAsPdf) {
  TWorkstationWindow window(*pool_, "admin");
  window.show();
  std::string name;
  const std::string bar = FirstVisit(&name);
  ASSERT_FALSE(bar.empty());
  const std::string saved = dir_.File("saved form.pdf");
  QString proposed;
  TPrintPreview::SetSaveNameHook([&](QWidget*, const QString& offered) {
    proposed = offered;
    return QString::fromStdString(saved);
  });
  int pages = -1;
  QString title;
  korva::test::WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    if (preview) pages = preview->pageCount();
    title = dialog->windowTitle();
    if (auto* save = dialog->findChild<QAction*>("actSavePdf")) save->trigger();
    dialog->reject();
  });
  IPrintService* print = window.Host().GetPrintService();
  print->SetParam("BarID", bar);
  print->PrintReport(kForm);

  EXPECT_EQ(pages, 1);
  EXPECT_EQ(title.toStdString(), std::string("打印预览 - ") + kForm + " " + bar);
  EXPECT_TRUE(proposed.endsWith(QString::fromStdString("职业卫生体检复检登记表_" + bar + ".pdf")))
      << proposed.toStdString();
  const std::string text = PdfText(saved);
  EXPECT_NE(text.find(name), std::string::npos) << text;
  EXPECT_NE(text.find(bar), std::string::npos);
  // Previewing writes no file of its own.
  EXPECT_FALSE(std::filesystem::exists(std::string("职业卫生体检复检登记表_") + bar + ".pdf"));
  EXPECT_TRUE(boxes_.empty()) << LastBox();
}

// A batch through the plug-in's interface: nothing shows while the forms are added,
// then one preview holds them all, a page each, and saves them as one PDF file.
TEST_F(PrintPreviewTest, ABatchIsPreviewedOnceAPageEach) {
  TWorkstationWindow window(*pool_, "admin");
  window.show();
  const std::string first =
      korva::test::QueryText(path_, "select min(BarID) from TJPersonRecs where FirstBarID = ''");
  const std::string second = korva::test::QueryText(
      path_,
      "select min(BarID) from TJPersonRecs where FirstBarID = '' and BarID > '" + first + "'");
  const std::string saved = dir_.File("batch.pdf");
  QString proposed;
  TPrintPreview::SetSaveNameHook([&](QWidget*, const QString& offered) {
    proposed = offered;
    return QString::fromStdString(saved);
  });
  int previews = 0, pages = -1;
  QString title;
  korva::test::WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
    ++previews;
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    if (preview) pages = preview->pageCount();
    title = dialog->windowTitle();
    if (auto* save = dialog->findChild<QAction*>("actSavePdf")) save->trigger();
    dialog->reject();
  });
  IPrintService* print = window.Host().GetPrintService();
  print->BeginBatch();
  for (const std::string& bar : {first, second}) {
    print->SetParam("BarID", bar);
    print->PrintReport(kForm);
  }
  print->SetParam("BarID", "nobody");  // a form that fails adds no page
  EXPECT_THROW(print->PrintReport(kForm), EHostError);
  EXPECT_EQ(previews, 0);
  EXPECT_EQ(print->EndBatch(), 2);

  EXPECT_EQ(previews, 1);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(title.toStdString(), std::string("打印预览 - ") + kForm + " " + first + " 等 2 份");
  const std::string text = PdfText(saved);
  EXPECT_NE(text.find(first), std::string::npos) << text;
  EXPECT_NE(text.find(second), std::string::npos) << text;
  EXPECT_TRUE(boxes_.empty()) << LastBox();
  // a cancelled batch shows nothing
  print->BeginBatch();
  print->SetParam("BarID", first);
  print->PrintReport(kForm);
  print->CancelBatch();
  EXPECT_EQ(previews, 1);
}

// The preview, a printer's PDF output and the terminal's PDF file are one drawing.
TEST_F(PrintPreviewTest, APrinterGetsTheSameFormAsThePdfFile) {
  TWorkstationWindow window(*pool_, "admin");
  std::string name;
  const std::string bar = FirstVisit(&name);
  THostPrintService& service = window.Host().PrintService();
  service.SetParam("BarID", bar);
  const TPrintedForm form = service.Prepare(kForm);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_.File("printer.pdf")));
  form.Render(printer);
  THostPrintService::WritePdf(form, dir_.File("file.pdf"));
  const std::string printed = PdfText(dir_.File("printer.pdf"));
  EXPECT_NE(printed.find(name), std::string::npos) << printed;
  EXPECT_EQ(printed, PdfText(dir_.File("file.pdf")));
  EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), form.PageWidth(), 0.5);
}

// A form that cannot be drawn (an empty bar code) closes the preview with the error.
TEST_F(PrintPreviewTest, AFormThatCannotBeDrawnIsAnErrorNotACrash) {
  TWorkstationWindow window(*pool_, "admin");
  const std::string folder = dir_.File("reports");
  dir_.Write("reports/bad.pdc", "page A5\nbarcode 10 10 50 10 \"{Nothing}\"\n");
  dir_.Write("reports/empty.pdc", "page A5\nbarcode 10 10 50 10 \"{FirstBarID}\"\n");
  std::string name;
  const std::string bar = FirstVisit(&name);
  THostPrintService& service = window.Host().PrintService();
  // An unknown field is refused before any preview opens.
  service.SetParam("BarID", bar);
  EXPECT_THROW(service.PrintReport(folder + "/bad.pdc"), EHostError);
  // A first visit has no first bar code: the bar code is empty when drawn, and the
  // preview closes by itself.
  service.SetParam("BarID", bar);
  service.PrintReport(folder + "/empty.pdc");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("empty bar code"), std::string::npos) << boxes_[0].text;
}

}  // namespace
}  // namespace korva::host::test
