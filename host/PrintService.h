// The workstation's print service: renders a report template (a ".pdc" file, the
// text format described in host/reports/README.md) for one visit to a PDF file.
//
// Templates are looked up in the template folder given at construction; by default
// that is the folder "reports" beside the running program, where the build (and an
// installation) puts the contents of host/reports. A template name that is an
// absolute path is used as it stands.
//
// A template prints the visit whose bar code is the parameter "BarID": its row of
// TJPersonBaseView, its photo (or its first visit's; decoded at the size of its
// frame, and left out when it cannot be decoded), and the names of the items in its
// SelItemCodes. Parameters apply to the next PrintReport only: every print,
// whether it succeeds or fails, forgets them.
//
// The PDF goes to the file set with SetOutputFile; when none is set it is
// "<template name without .pdc>_<BarID>.pdf" in the current folder. A batch puts
// the forms of several prints into one PDF file, a page each. A graphical
// workstation sets a preview hook instead: PrintReport then hands it the prepared
// form, and EndBatch every form of the batch at once, which it draws onto a printer
// or its preview (TPrintedForm::RenderPages, the same drawing as the PDF file's).
// Printing needs a QGuiApplication (or QApplication) in the process.
//
// Failures raise EHostError naming what is missing: the template file, a parameter,
// the visit of the bar code, a field the template refers to, or a template line
// that cannot be read (with its file and line number).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/DBConnPool.h"
#include "host/HostDb.h"
#include "host/ReportTemplate.h"
#include "plugin/HostInterfaces.h"

class QPagedPaintDevice;

namespace korva::host {

// "reports/" in the folder of the running program.
std::string DefaultTemplateFolder();

// A form ready to draw: a template with every text filled for one visit, its photo
// and item names. Copies share the data.
class TPrintedForm {
 public:
  struct TData;
  explicit TPrintedForm(std::shared_ptr<const TData> data) : data_(std::move(data)) {}

  // "<template file> <BarID>": the document's title.
  const std::string& Title() const;
  double PageWidth() const;   // millimetres
  double PageHeight() const;
  // Sets the device's page to the form's size without margins and draws the form on
  // one page. EHostError "Cannot write <deviceName>" when the device cannot be
  // painted on (a PDF file that cannot be written, a printer that is not ready).
  void Render(QPagedPaintDevice& device, const std::string& deviceName = "the printer") const;
  // The same for several forms, a page each, in order (none: nothing is drawn).
  static void RenderPages(const std::vector<TPrintedForm>& forms, QPagedPaintDevice& device,
                          const std::string& deviceName = "the printer");

 private:
  std::shared_ptr<const TData> data_;
};

class THostPrintService : public IPrintService {
 public:
  // Shows or prints prepared forms, one document a page each, in place of writing a
  // PDF file: one form for a print, those of a batch together.
  using TPreviewHook = std::function<void(const std::vector<TPrintedForm>& forms)>;

  // The service keeps an operator on the calling thread and prints on it.
  explicit THostPrintService(TBaseDBConnPool& pool,
                             std::string templateFolder = DefaultTemplateFolder());
  virtual ~THostPrintService() = default;

  void SetParam(const std::string& name, const std::string& value) override;
  void PrintReport(const std::string& templateFile) override;

  // Where the next form goes; empty for the default name in the current folder.
  void SetOutputFile(const std::string& path) { outputFile_ = path; }
  const std::string& OutputFile() const { return outputFile_; }
  const std::string& TemplateFolder() const { return templateFolder_; }
  // The PDF file written by the last successful print; empty before one.
  const std::string& LastPrintedFile() const { return lastPrinted_; }
  // The full name PrintReport reads for `templateFile`.
  std::string TemplatePath(const std::string& templateFile) const;

  // With a hook, PrintReport (or EndBatch) prepares the forms and hands them over; no
  // file is written.
  void SetPreviewHook(TPreviewHook hook) { previewHook_ = std::move(hook); }
  // The form PrintReport would print with the parameters set so far; they stay set.
  // Raises what PrintReport raises before anything is drawn.
  TPrintedForm Prepare(const std::string& templateFile);
  // Writes the form to `path` (replaced only when the new file is complete).
  static void WritePdf(const TPrintedForm& form, const std::string& path);
  // Writes the forms to `path`, a page each, titled as the first.
  static void WritePdf(const std::vector<TPrintedForm>& forms, const std::string& path);

  // Between BeginBatch and EndBatch every PrintReport adds its form as the next page
  // of one document instead of writing a file or showing it (a failing PrintReport
  // adds nothing and raises as usual). EndBatch hands the pages to the preview hook
  // when one is set, or else writes them to the output file in force at the first of
  // them (or its default name), and returns how many there were; with none it does
  // nothing and returns 0. CancelBatch drops the pages.
  void BeginBatch() override;
  int EndBatch() override;
  void CancelBatch() override;
  bool InBatch() const { return batch_; }

 private:
  void Print(const std::string& templateFile);

  TIntfPtr<IDBOperator> db_;
  std::string templateFolder_;
  std::string outputFile_;
  std::string lastPrinted_;
  std::map<std::string, std::string> params_;
  TPreviewHook previewHook_;
  bool batch_ = false;
  std::vector<TPrintedForm> batchForms_;
  std::string batchOutput_;
};

}  // namespace korva::host
