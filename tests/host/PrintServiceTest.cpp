/*
 * Tests THostPrintService, which fills a .pdc report template with a visit's fields and the
 * parameters set before the call, then writes a PDF. The result is checked with the pdftotext and
 * pdfinfo tools. The fixture stores a first visit with its photo, a re-check visit pointing back
 * to it, and two items, then makes a service on the pool that writes form.pdf in the test folder.
 * A print needs SetParam("BarID") first, and parameters serve one print only; BeginBatch and
 * EndBatch gather prints into one file. Other tests call ParseReportTemplate, FillReportTexts and
 * FillPlaceholders directly, and check that the main window hands out its service.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "host/HostFixture.h"
#include "host/HostWinMain.h"
#include "host/PrintService.h"
#include "records/JpegImage.h"
#include "support/QtApp.h"

namespace korva::host::test {
namespace {

// Named without a folder, so it is read from the service's template folder.
const char kForm[] = "职业卫生体检复检登记表.pdc";

// Upper-case hex, high nibble first, for an SQL X'..' blob literal; for example the bytes 0x1F and
// 0xA0 give 1FA0.
std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of a PDF as pdftotext extracts it.
std::string PdfText(const std::string& pdf) {
  // The '-' sends the text to stdout. The path is quoted without escaping, so it must not contain
  // a quote. If popen fails, the text is empty and every find check fails.
  const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  if (!pipe) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
  return text;
}

class PrintServiceTest : public HostDbTest {
 protected:
  void SetUp() override {
    HostDbTest::SetUp();
    korva::test::App();
    // The first visit, with its photo, and the re-check registered for it.
    Exec(
        "insert into TJPersonRecs (BarID, Name, Sex, Birthday, NoOfIDCard, NameOfUnits, "
        "CareerName, HazardName, TestID, RegDate, IsReCheck) values ('2403010007', "
        "'王''小明', '男', '1980-02-03', '110101198002030011', '北方机械厂', '在岗期间', "
        "'噪声、苯', 0, '2024-03-01', 1);"
        "insert into TJPersonRecs (BarID, Name, Sex, Birthday, NoOfIDCard, NameOfUnits, "
        "CareerName, HazardName, TestID, RegDate, RegisterMan, ContractCode, SelItemCodes, "
        "FirstBarID) values ('2405060001', '王''小明', '男', '1980-02-03', "
        "'110101198002030011', '北方机械厂', '在岗期间', '噪声、苯', 1, '2024-05-06', "
        "'wang', 'HT-2024-01', '0101;0203;', '2403010007');"
        "insert into TJItem (ItemID, ItemCode, ItemName) values (1, '0101', '纯音听阈测试');"
        "insert into TJItem (ItemID, ItemCode, ItemName) values (2, '0203', '血常规');");
    // A 2 by 2 image from 12 bytes of value 200, stored as the first visit's photo blob.
    const TJpegImage photo(2, 2, std::vector<unsigned char>(12, 200));
    Exec("insert into TJPhoto (BarID, Operator, Photo) values ('2403010007', 'li', X'" +
         Hex(photo.SaveToBytes()) + "')");
    service_ = std::make_unique<THostPrintService>(*pool_);
    service_->SetOutputFile(dir_.File("form.pdf"));
  }
  void TearDown() override {
    // The service is released before the base class tears down the database it was built on.
    service_.reset();
    HostDbTest::TearDown();
  }

  std::unique_ptr<THostPrintService> service_;
};

TEST_F(PrintServiceTest, PrintsTheRegistrationFormOfTheVisit) {
  service_->SetParam("BarID", "2405060001");
  service_->PrintReport(kForm);

  const std::string pdf = dir_.File("form.pdf");
  EXPECT_EQ(service_->LastPrintedFile(), pdf);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(ReadAll(pdf).substr(0, 4), "%PDF");
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("职业卫生体检复检登记表"), std::string::npos) << text;
  EXPECT_NE(text.find("2405060001"), std::string::npos) << text;
  // The SQL's doubled quote is an escape, so the printed name has a single quote.
  EXPECT_NE(text.find("王'小明"), std::string::npos) << text;
  EXPECT_NE(text.find("噪声、苯"), std::string::npos) << text;
  EXPECT_NE(text.find("纯音听阈测试"), std::string::npos) << text;
  EXPECT_NE(text.find("血常规"), std::string::npos) << text;
  EXPECT_NE(text.find("复检"), std::string::npos) << text;
  EXPECT_NE(text.find("2403010007"), std::string::npos) << text;
  EXPECT_NE(text.find("1980-02-03"), std::string::npos) << text;
  EXPECT_NE(text.find("HT-2024-01"), std::string::npos) << text;
}

TEST_F(PrintServiceTest, LabelsTheExaminationByItsNumber) {
  // With TestID 2 the re-check label carries the count.
  Exec("update TJPersonRecs set TestID = 2 where BarID = '2405060001'");
  service_->SetParam("BarID", "2405060001");
  service_->PrintReport(kForm);
  EXPECT_NE(PdfText(dir_.File("form.pdf")).find("2次复检"), std::string::npos);
}

TEST_F(PrintServiceTest, MissingTemplateIsNamed) {
  service_->SetParam("BarID", "2405060001");
  try {
    service_->PrintReport("体检报告.pdc");
    FAIL() << "printed a template that does not exist";
  } catch (const EHostError& error) {
    EXPECT_NE(std::string(error.what()).find("体检报告.pdc"), std::string::npos) << error.what();
  }
  // A failed print must leave no output file.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("form.pdf")));
}

TEST_F(PrintServiceTest, MissingBarIDIsNamed) {
  try {
    service_->PrintReport(kForm);
    FAIL() << "printed without a bar code";
  } catch (const EHostError& error) {
    EXPECT_NE(std::string(error.what()).find("BarID"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("form.pdf")));
}

TEST_F(PrintServiceTest, ParametersServeOnePrintOnly) {
  service_->SetParam("BarID", "2405060001");
  service_->PrintReport(kForm);
  // The first print used up the BarID parameter, so the second has none and throws.
  EXPECT_THROW(service_->PrintReport(kForm), EHostError);
}

TEST_F(PrintServiceTest, UnknownBarCodeIsNamed) {
  service_->SetParam("BarID", "9999");
  try {
    service_->PrintReport(kForm);
    FAIL() << "printed a visit that does not exist";
  } catch (const EHostError& error) {
    // The message quotes the unknown bar code.
    EXPECT_NE(std::string(error.what()).find("'9999'"), std::string::npos) << error.what();
  }
}

TEST_F(PrintServiceTest, TemplatesComeFromTheGivenFolder) {
  // Doubled braces print a single brace, and text after # is a comment. {Name} comes from the
  // visit and {Copies} from a parameter.
  dir_.Write("forms/card.pdc",
             "page 90 50\n"
             "text 5 5 9 \"{{卡}} {Name} {Copies}\"  # a comment\n"
             "barcode 5 15 60 12 \"{BarID}\"\n");
  // The second argument is the template folder, so card.pdc is read from it.
  THostPrintService service(*pool_, dir_.File("forms"));
  service.SetOutputFile(dir_.File("card.pdf"));
  service.SetParam("BarID", "2403010007");
  service.SetParam("Copies", "2");
  service.PrintReport("card.pdc");
  const std::string text = PdfText(dir_.File("card.pdf"));
  EXPECT_NE(text.find("{卡} 王'小明 2"), std::string::npos) << text;
}

// The pages of a PDF file as pdfinfo counts them.
int PdfPages(const std::string& pdf) {
  // Returns -1 when the tool cannot run or prints no Pages line.
  const std::string command = "pdfinfo '" + pdf + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return -1;
  char line[512];
  while (fgets(line, sizeof line, pipe.get()))
    if (std::string(line).rfind("Pages:", 0) == 0) return std::atoi(line + 6);
  return -1;
}

TEST_F(PrintServiceTest, ABatchPutsItsFormsIntoOneFileAPageEach) {
  dir_.Write("forms/card.pdc", "page A5\ntext 5 5 9 \"{Name} {BarID} {Copy}\"\n");
  THostPrintService service(*pool_, dir_.File("forms"));
  service.SetOutputFile(dir_.File("batch.pdf"));
  // Within a batch each print adds a page; the file is written only at EndBatch, which returns the
  // page count.
  service.BeginBatch();
  for (const char* bar : {"2403010007", "2405060001"}) {
    service.SetParam("BarID", bar);
    service.SetParam("Copy", "用人单位");
    service.PrintReport("card.pdc");
  }
  // a failing form adds no page and leaves the batch going
  service.SetParam("BarID", "nobody");
  service.SetParam("Copy", "x");
  // The failing print throws, but the two pages are kept and the file is still not written.
  EXPECT_THROW(service.PrintReport("card.pdc"), EHostError);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("batch.pdf")));
  EXPECT_EQ(service.EndBatch(), 2);
  EXPECT_EQ(PdfPages(dir_.File("batch.pdf")), 2);
  const std::string text = PdfText(dir_.File("batch.pdf"));
  EXPECT_NE(text.find("王'小明 2403010007 用人单位"), std::string::npos) << text;
  EXPECT_NE(text.find("王'小明 2405060001 用人单位"), std::string::npos) << text;
  // after the batch a print writes its own file again; an empty batch writes nothing
  service.SetOutputFile(dir_.File("single.pdf"));
  service.SetParam("BarID", "2403010007");
  service.SetParam("Copy", "劳动者");
  service.PrintReport("card.pdc");
  EXPECT_EQ(PdfPages(dir_.File("single.pdf")), 1);
  service.BeginBatch();
  // An empty batch returns 0 and writes nothing; EndBatch with no open batch throws.
  EXPECT_EQ(service.EndBatch(), 0);
  EXPECT_THROW(service.EndBatch(), EHostError);
}

TEST_F(PrintServiceTest, ALongItemListStaysInsideItsArea) {
  std::string codes, sql;
  for (int i = 1; i <= 90; ++i) {
    // Adds 90 items, codes 91001 to 91090, each named with its number, and selects them all for
    // the re-check visit.
    const std::string code = "9" + std::to_string(1000 + i);
    codes += code + ";";
    sql += "insert into TJItem (ItemID, ItemCode, ItemName) values (" + std::to_string(100 + i) +
           ", '" + code + "', '项目" + std::to_string(i) + "号');";
  }
  Exec(sql + "update TJPersonRecs set SelItemCodes = '" + codes + "' where BarID = '2405060001'");
  service_->SetParam("BarID", "2405060001");
  service_->PrintReport(kForm);
  const std::string text = PdfText(dir_.File("form.pdf"));
  EXPECT_NE(text.find("项目1号"), std::string::npos) << text;
  // The form's item area holds fewer than 90 items, so the last one is left out. A note about the
  // rest, and the text below the list, must still appear.
  EXPECT_EQ(text.find("项目90号"), std::string::npos) << text;  // counted, not printed
  EXPECT_NE(text.find("另有"), std::string::npos) << text;
  EXPECT_NE(text.find("受检者签名"), std::string::npos) << text;
}

TEST_F(PrintServiceTest, AFailedPrintLeavesTheEarlierFileAsItWas) {
  dir_.Write("forms/card.pdc", "page 90 50\nbarcode 5 15 60 12 \"{Code}\"\n");
  THostPrintService service(*pool_, dir_.File("forms"));
  const std::string pdf = dir_.File("card.pdf");
  service.SetOutputFile(pdf);
  service.SetParam("BarID", "2403010007");
  service.SetParam("Code", "A1");
  service.PrintReport("card.pdc");
  const std::string before = ReadAll(pdf);
  ASSERT_EQ(before.substr(0, 4), "%PDF");
  // more than a Code 128 symbol holds: the drawing fails once the file is begun
  service.SetParam("BarID", "2403010007");
  // The parameters are set again because the earlier print used them up.
  service.SetParam("Code", std::string(400, 'A'));
  EXPECT_THROW(service.PrintReport("card.pdc"), EHostError);
  // The earlier PDF must be byte for byte as it was, and no pdf.part file may remain beside it.
  EXPECT_EQ(ReadAll(pdf), before);
  EXPECT_FALSE(std::filesystem::exists(pdf + ".part"));
}

TEST_F(PrintServiceTest, TemplateErrorsNameTheLine) {
  // The blank second line still counts, so the error names bad.pdc:3, where {Nickname} stands.
  dir_.Write("forms/bad.pdc", "page A4\n\ntext 5 5 9 \"{Nickname}\"\n");
  // An unknown element kind is refused as well.
  dir_.Write("forms/worse.pdc", "page A4\ncircle 5 5 9\n");
  THostPrintService service(*pool_, dir_.File("forms"));
  service.SetOutputFile(dir_.File("bad.pdf"));
  try {
    service.SetParam("BarID", "2403010007");
    service.PrintReport("bad.pdc");
    FAIL();
  } catch (const EHostError& error) {
    EXPECT_NE(std::string(error.what()).find("bad.pdc:3"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("Nickname"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("bad.pdf")));
  service.SetParam("BarID", "2403010007");
  EXPECT_THROW(service.PrintReport("worse.pdc"), EHostError);
}

TEST_F(PrintServiceTest, MainWindowHandsOutOneServiceThatPrints) {
  Exec("insert into HostUsers (UserName, AccountValue, FunctionCodes) values ('wang', NULL, 'RECHECK;')");
  auto* host = new THostWinMain(*pool_, "wang");
  // main holds the window through its IWinMain interface; host stays the raw pointer used for
  // THostWinMain members.
  TIntfPtr<IWinMain> main(host);
  IPrintService* print = main->GetPrintService();
  ASSERT_NE(print, nullptr);
  // Each GetPrintService call must return the same object, which is also what PrintService()
  // gives.
  EXPECT_EQ(main->GetPrintService(), print);
  EXPECT_EQ(print, &host->PrintService());
  EXPECT_EQ(host->PrintService().TemplateFolder(), DefaultTemplateFolder());

  // As the re-check window prints: the parameter, then the template, each through
  // a fresh request for the service. The template comes from beside the program.
  host->PrintService().SetOutputFile(dir_.File("main.pdf"));
  main->GetPrintService()->SetParam("BarID", "2405060001");
  main->GetPrintService()->PrintReport(kForm);
  EXPECT_NE(PdfText(dir_.File("main.pdf")).find("2405060001"), std::string::npos);
}

TEST(ReportTemplateTest, ReadsPageAndElements) {
  const TReportTemplate form = ParseReportTemplate(
      "page A5 landscape\nfont \"Noto\"\ntextbox 1 2 3 4 8 bold \"a \\\"b\\\"\"\nitems 1 2 100 9 "
      "3\n",
      "t.pdc");
  // A5 landscape gives 210 by 148. The font line sets the font of later elements and adds no
  // element, so two are read; a backslash before a quote inside quoted text gives a quote.
  EXPECT_EQ(form.pageWidth, 210);
  EXPECT_EQ(form.pageHeight, 148);
  ASSERT_EQ(form.elements.size(), 2u);
  EXPECT_EQ(form.elements[0].kind, TReportElement::Kind::TextBox);
  EXPECT_TRUE(form.elements[0].bold);
  EXPECT_EQ(form.elements[0].text, "a \"b\"");
  EXPECT_EQ(form.elements[0].font, "Noto");
  EXPECT_EQ(form.elements[1].columns, 3);
  // A non-number in place of y, and a quoted text left open, are both refused.
  EXPECT_THROW(ParseReportTemplate("text 1 x 3 \"a\"\n", "t.pdc"), EHostError);
  EXPECT_THROW(ParseReportTemplate("text 1 2 3 \"a\n", "t.pdc"), EHostError);
}

// Numbers no form can be drawn with are refused with the line, not read: "nan" and
// "inf" parse as numbers, and a column count beyond int's range has no int value.
TEST(ReportTemplateTest, RefusesNumbersNoFormCanTake) {
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"page nan 20", "page width must be a number, not 'nan'"},
      {"page 20 inf", "page height must be a number, not 'inf'"},
      {"text 1 -INF 9 \"a\"", "y must be a number"},
      {"textbox 1 2 3 4 NaN \"a\"", "text size must be a number"},
      {"items 20 186 170 11 1233333333333333333333333333333333333333333", "at most 100 columns"},
      {"items 20 186 170 11 101", "at most 100 columns"},
      {"items 20 186 170 11 0.5", "columns must be at least 1"},
  };
  for (const Case& c : cases) {
    try {
      ParseReportTemplate(std::string("# form\n") + c.line + "\n", "t.pdc");
      ADD_FAILURE() << c.line;
    } catch (const EHostError& e) {
      EXPECT_EQ(e.Message().rfind("t.pdc:2: ", 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
    }
  }
  // 100 is the highest column count accepted, and a sixth number after it is not refused.
  EXPECT_EQ(ParseReportTemplate("items 1 2 3 4 100 5\n", "t.pdc").elements.at(0).columns, 100);
}

TEST(ReportTemplateTest, FillsTextsFromFieldsThenParameters) {
  const TReportTemplate form =
      ParseReportTemplate("text 1 2 3 \"{ name }/{BARID}/{Recipient}\"\nline 1 2 3 4\n", "t.pdc");
  const std::map<std::string, std::string> fields = {{"name", "张三 {x}"}, {"barid", "B1"}};
  const std::map<std::string, std::string> params = {{"BarID", "ignored"}, {"recipient", "R"}};
  // Names in braces match without regard to case or inner blanks. A visit field wins over a
  // parameter of the same name, so BarID gives B1. A value's own braces are not filled, and the
  // line element, having no text, gives an empty string.
  EXPECT_EQ(FillReportTexts(form, fields, params, "t.pdc"),
            (std::vector<std::string>{"张三 {x}/B1/R", ""}));  // a value is not filled again
  try {
    FillReportTexts(ParseReportTemplate("\ntext 1 2 3 \"{Nope}\"\n", "t.pdc"), fields, params,
                    "t.pdc");
    ADD_FAILURE();
  } catch (const EHostError& e) {
    EXPECT_EQ(e.Message(), "t.pdc:2: Unknown field {Nope} in the template");
  }
}

TEST(ReportTemplateTest, FillsPlaceholders) {
  // The lookup writes <name> and reports only X as unknown; an unknown name and an unclosed brace
  // both throw.
  const auto lookup = [](const std::string& name, std::string& value) {
    value = "<" + name + ">";
    return name != "X";
  };
  EXPECT_EQ(FillPlaceholders("a{B}c{{d}}", lookup), "a<B>c{d}");
  EXPECT_THROW(FillPlaceholders("{X}", lookup), EHostError);
  EXPECT_THROW(FillPlaceholders("{B", lookup), EHostError);
}

}  // namespace
}  // namespace korva::host::test
