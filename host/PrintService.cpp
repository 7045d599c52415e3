/*
 * Turns an examinee visit into printed forms. Prepare reads a report template and the visit named
 * by the BarID print parameter, fills every element's text, and packs the template, texts, item
 * names and photo into a TPrintedForm. RenderPages draws one form per page with TFormPainter,
 * converting template millimetres to device pixels. Print sends a prepared form to the current
 * batch, to a preview hook, or to a PDF written to a temporary file and renamed into place, and
 * EndBatch writes or previews a whole batch at once. PrintReport clears the print parameters after
 * each print, whether it succeeded or not.
 */
#include "host/PrintService.h"

#include <zint.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "common/DateTime.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "db/ModulePath.h"
#include "records/ExaminationLabel.h"
#include "records/JpegImage.h"

namespace korva::host {
namespace {

// ---- what a form shows ------------------------------------------------------

bool IsDateColumn(const std::string& lowerName) {
  // These columns print as dates rather than raw text. Names are compared after lower-casing, so
  // the list must stay lower-case.
  static const char* const kDates[] = {
      "birthday", "chkdt",      "deploydt",   "regdate",  "secdt",    "term",   "pxdeploydt",
      "pxterm",   "exportdate", "importdate", "workdate", "maindate", "xiddate"};
  for (const char* name : kDates)
    if (lowerName == name) return true;
  return false;
}

// The visit as ReadVisit gathers it: column values plus the derived testlabel, printdate and
// itemnames entries, the item names in selection order, and the raw photo bytes.
struct TVisitData {
  std::map<std::string, std::string> fields;  // by lower-case name
  std::vector<std::string> itemNames;
  TBytes photo;  // the JPEG stream, decoded when drawn at the frame's size
};

TBytes ReadPhoto(IDBOperator& db, const std::string& barID) {
  // An empty bar ID, such as a missing firstbarid, returns no photo without running a query.
  if (barID.empty()) return {};
  TDataSet* rows = db.OpenSQL(FormatSQL("select Photo from TJPhoto where BarID = '%s'", barID));
  TBytes bytes;
  if (!rows->IsEmpty() && !rows->Fields(0).IsNull()) bytes = rows->Fields(0).AsBytes();
  db.CloseQuery();
  return bytes;
}

// The photo decoded for a frame of the given pixels; a null image when there is none
// or it cannot be decoded (the form is printed without it).
QImage DecodePhoto(const TBytes& bytes, const QSizeF& frame) {
  if (bytes.empty()) return {};
  TJpegImage jpeg;
  try {
    // The decoder gets the frame size in pixels, rounded up. A decoding failure drops the photo
    // instead of failing the print.
    jpeg.LoadFromBytes(bytes, static_cast<int>(std::ceil(frame.width())),
                       static_cast<int>(std::ceil(frame.height())));
  } catch (const std::exception&) {
    return {};
  }
  if (jpeg.IsEmpty()) return {};
  // The image wraps the decoder's RGB buffer at three bytes a pixel without owning it, so a copy
  // must be returned before jpeg is destroyed.
  QImage image(jpeg.Pixels().data(), jpeg.Width(), jpeg.Height(), jpeg.Width() * 3,
               QImage::Format_RGB888);
  return image.copy();  // detach from the decoder's buffer
}

TVisitData ReadVisit(IDBOperator& db, const std::string& barID) {
  TVisitData visit;
  TDataSet* rows =
      db.OpenSQL(FormatSQL("select * from TJPersonBaseView where BarID = '%s'", barID));
  if (rows->IsEmpty()) {
    // The query is closed before raising, so the operator stays usable.
    db.CloseQuery();
    throw EHostError("No examinee visit with bar code '" + barID + "'");
  }
  int testID = 0;
  for (int i = 0; i < rows->FieldCount(); ++i) {
    const TField field = rows->Fields(i);
    const std::string name = LowerCaseAscii(field.FieldName());
    std::string value;
    if (field.IsNull()) {
      value.clear();
    } else if (IsDateColumn(name)) {
      const TDateTime when = field.AsDateTime();
      // A zero date counts as unset and prints blank.
      if (when != 0) value = FormatDate(when);  // an unset date prints blank
    } else {
      value = field.AsString();
    }
    if (name == "testid" && !field.IsNull()) testID = field.AsInteger();
    visit.fields[name] = std::move(value);
  }
  db.CloseQuery();
  // These entries are written after the columns, so they replace any view column with the same
  // lower-case name.
  visit.fields["testlabel"] = ExaminationLabel(testID);
  visit.fields["printdate"] = FormatDate(Today());

  // selitemcodes is a ';' list: "A01; ;B02" yields A01 and B02, with the empty piece skipped, and
  // each code is looked up in TJItem.
  for (const std::string& piece : SplitList(visit.fields["selitemcodes"], ';')) {
    std::string code = Trim(piece);
    if (code.empty()) continue;
    TDataSet* item =
        db.OpenSQL(FormatSQL("select ItemName from TJItem where ItemCode = '%s'", code));
    std::string name = item->IsEmpty() ? std::string() : Trim(item->Fields(0).AsString());
    db.CloseQuery();
    visit.itemNames.push_back(name.empty() ? code : name);  // an unknown code shows as it is
  }
  std::string names;
  // Names are joined with an ideographic comma; a single name gets no separator.
  for (const std::string& name : visit.itemNames) names += (names.empty() ? "" : "、") + name;
  visit.fields["itemnames"] = names;

  // A re-check visit without a photo of its own shows the first visit's.
  visit.photo = ReadPhoto(db, barID);
  // operator[] yields an empty string when the view has no firstbarid, and ReadPhoto then returns
  // nothing.
  if (visit.photo.empty()) visit.photo = ReadPhoto(db, visit.fields["firstbarid"]);
  return visit;
}

// ---- drawing ----------------------------------------------------------------

QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Draws template elements. All coordinates in a TReportElement are millimetres, scaled by dpm_ to
// device pixels.
class TFormPainter {
 public:
  TFormPainter(QPainter& painter, double dotsPerMm) : p_(painter), dpm_(dotsPerMm) {}

  QRectF Rect(const TReportElement& e) const {
    // At 300 dpi dpm_ is about 11.81, so an element at x = 10 mm starts near pixel 118.
    return QRectF(e.x * dpm_, e.y * dpm_, e.w * dpm_, e.h * dpm_);
  }
  void UseFont(const TReportElement& e) {
    QFont font(Q(e.font));
    font.setPointSizeF(e.size);
    font.setBold(e.bold);
    p_.setFont(font);
  }
  void Text(const TReportElement& e, const std::string& text) {
    UseFont(e);
    const QFontMetricsF metrics(p_.font(), p_.device());
    // e.y is the top of the text while drawText takes the baseline, hence the added ascent.
    p_.drawText(QPointF(e.x * dpm_, e.y * dpm_ + metrics.ascent()), Q(text));
  }
  void TextBox(const TReportElement& e, const std::string& text) {
    UseFont(e);
    p_.drawText(Rect(e), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, Q(text));
  }
  void Line(const TReportElement& e) {
    // For lines, w and h hold the end point, not a size.
    p_.drawLine(QPointF(e.x * dpm_, e.y * dpm_), QPointF(e.w * dpm_, e.h * dpm_));
  }
  void Box(const TReportElement& e) { p_.drawRect(Rect(e)); }

  // Code 128 bars of `data`, stretched over the element's rectangle.
  void Barcode(const TReportElement& e, const std::string& data) {
    if (data.empty()) throw EHostError("Line " + std::to_string(e.line) + ": empty bar code");
    // The deleter frees the symbol on every exit, the throws below included.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) throw EHostError("Cannot create a bar code");
    symbol->symbology = BARCODE_CODE128;
    // With no human-readable text and no quiet zone, the bars alone fill the rectangle.
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
        static_cast<int>(data.size()), 0);
    // Return codes below ZINT_ERROR are warnings, and the bar code still prints.
    if (rc >= ZINT_ERROR || !symbol->vector)
      throw EHostError("Cannot encode bar code '" + data + "': " + symbol->errtxt);
    const zint_vector& v = *symbol->vector;
    if (v.width <= 0 || v.height <= 0) return;
    const QRectF area = Rect(e);
    // Separate horizontal and vertical factors stretch zint's vector units over the rectangle, so
    // the bars take the element's proportions.
    const double sx = area.width() / v.width, sy = area.height() / v.height;
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next)
      p_.fillRect(QRectF(area.x() + r->x * sx, area.y() + r->y * sy, r->width * sx, r->height * sy),
                  Qt::black);
  }

  // The photo scaled into the frame, keeping its proportions; the frame always.
  void Photo(const TReportElement& e, const TBytes& bytes) {
    const QRectF frame = Rect(e);
    const QImage photo = DecodePhoto(bytes, frame.size());
    if (!photo.isNull()) {
      // The photo is scaled to the largest size inside the frame that keeps its aspect ratio, then
      // centred; the frame is outlined whether or not a photo was drawn.
      QSizeF size = QSizeF(photo.size()).scaled(frame.size(), Qt::KeepAspectRatio);
      QRectF target(QPointF(0, 0), size);
      target.moveCenter(frame.center());
      p_.drawImage(target, photo);
    }
    p_.drawRect(frame);
  }

  // Numbered item names, top to bottom, in `columns` columns across the width. With a
  // height, a long list is set smaller (down to 6 pt) to stay inside it, and what still
  // does not fit is counted on the last line rather than printed over the form.
  void Items(const TReportElement& e, const std::vector<std::string>& names) {
    // Zero or negative column counts are treated as one.
    const int columns = std::max(1, e.columns);
    TReportElement sized = e;
    // Sets the trial font as a side effect. With no height every row fits. A row is 1.2 font
    // heights.
    auto rowsFit = [&](size_t rows) {
      UseFont(sized);
      const QFontMetricsF metrics(p_.font(), p_.device());
      return e.h <= 0 || static_cast<double>(rows) * metrics.height() * 1.2 <= e.h * dpm_;
    };
    const size_t neededRows = (names.size() + columns - 1) / columns;
    while (!rowsFit(neededRows) && sized.size > 6) sized.size = std::max(6.0, sized.size - 0.5);
    UseFont(sized);
    const QFontMetricsF metrics(p_.font(), p_.device());
    const double rowHeight = metrics.height() * 1.2;
    size_t capacity = names.size();
    if (e.h > 0) {
      // The whole rows that fit the height, at least one, times the columns give the places
      // available.
      const auto rows = static_cast<size_t>(std::max(1.0, std::floor(e.h * dpm_ / rowHeight)));
      capacity = std::min(capacity, rows * static_cast<size_t>(columns));
    }
    const bool cut = capacity < names.size();
    // When the list is cut, the last place holds the count of the rest: 25 names in 20 places
    // print 19 names and a line counting 6. Capacity is at least one here, so the subtraction
    // cannot wrap.
    const size_t shown = cut ? capacity - 1 : names.size();  // the last place counts the rest
    // Places fill column by column: with 20 places in 2 columns, item index 12 lands in column 1,
    // row 2.
    const size_t perColumn = (capacity + columns - 1) / columns;
    const double columnWidth = e.w * dpm_ / columns;
    auto at = [&](size_t i) {
      // perColumn is zero only when there are no names and nothing is drawn; the guard avoids a
      // division by zero.
      const size_t column = perColumn ? i / perColumn : 0;
      const size_t row = perColumn ? i % perColumn : 0;
      return QPointF(e.x * dpm_ + static_cast<double>(column) * columnWidth,
                     e.y * dpm_ + static_cast<double>(row) * rowHeight + metrics.ascent());
    };
    for (size_t i = 0; i < shown; ++i) {
      const QString line = Q(std::to_string(i + 1) + ". " + names[i]);
      // Lines are elided at 96% of the column width so a long name does not run into the next
      // column.
      p_.drawText(at(i), metrics.elidedText(line, Qt::ElideRight, columnWidth * 0.96));
    }
    if (cut) p_.drawText(at(shown), Q("……另有 " + std::to_string(names.size() - shown) + " 项"));
  }

 private:
  QPainter& p_;
  double dpm_;
};

std::string ReadFile(const std::string& path) {
  // Reads the whole template as bytes.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Draws the form's elements with `painter`, `dotsPerMm` device pixels a millimetre.
void DrawForm(const TPrintedForm::TData& data, QPainter& painter, double dotsPerMm);

}  // namespace

// texts has one entry per element of form, in the same order, and DrawForm relies on that when
// indexing by element.
struct TPrintedForm::TData {
  TReportTemplate form;
  std::vector<std::string> texts;  // per element, placeholders filled
  std::vector<std::string> itemNames;
  TBytes photo;  // the JPEG stream, decoded when drawn at the frame's size
  std::string title;
};

namespace {

void DrawForm(const TPrintedForm::TData& data, QPainter& painter, double dotsPerMm) {
  // The pen width is given in device pixels, so 0.3 mm scales with the resolution.
  painter.setPen(QPen(Qt::black, dotsPerMm * 0.3));  // 0.3 mm lines
  TFormPainter draw(painter, dotsPerMm);
  using K = TReportElement::Kind;
  for (size_t i = 0; i < data.form.elements.size(); ++i) {
    const TReportElement& e = data.form.elements[i];
    switch (e.kind) {
      case K::Text:
        draw.Text(e, data.texts[i]);
        break;
      case K::TextBox:
        draw.TextBox(e, data.texts[i]);
        break;
      case K::Line:
        draw.Line(e);
        break;
      case K::Box:
        draw.Box(e);
        break;
      case K::Barcode:
        draw.Barcode(e, data.texts[i]);
        break;
      case K::Photo:
        draw.Photo(e, data.photo);
        break;
      case K::Items:
        draw.Items(e, data.itemNames);
        break;
    }
  }
}

}  // namespace

const std::string& TPrintedForm::Title() const { return data_->title; }
double TPrintedForm::PageWidth() const { return data_->form.pageWidth; }
double TPrintedForm::PageHeight() const { return data_->form.pageHeight; }

void TPrintedForm::Render(QPagedPaintDevice& device, const std::string& deviceName) const {
  // A single form is a one-page RenderPages call.
  RenderPages({*this}, device, deviceName);
}

void TPrintedForm::RenderPages(const std::vector<TPrintedForm>& forms, QPagedPaintDevice& device,
                               const std::string& deviceName) {
  // With no forms, no painter is begun and the device is left untouched.
  if (forms.empty()) return;
  auto pageOf = [](const TPrintedForm& form) {
    return QPageSize(QSizeF(form.PageWidth(), form.PageHeight()), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
  };
  // The first page size must be set before begin. Later pages set theirs before newPage, so forms
  // of different sizes can share one document.
  device.setPageSize(pageOf(forms.front()));
  device.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&device)) throw EHostError("Cannot write " + deviceName);
  // The device's page may sit inside unprintable margins it cannot drop; the form
  // keeps its millimetres either way.
  const double dotsPerMm = device.logicalDpiX() / 25.4;
  try {
    for (size_t page = 0; page < forms.size(); ++page) {
      if (page > 0) {
        device.setPageSize(pageOf(forms[page]));
        if (!device.newPage()) throw EHostError("Cannot add a page to " + deviceName);
      }
      DrawForm(*forms[page].data_, painter, dotsPerMm);
    }
  } catch (...) {
    // The painter is ended before the exception is rethrown, so the device is not left open in
    // mid-page.
    painter.end();
    throw;
  }
  // A failed end means the output was not finished, and it is reported as an error.
  if (!painter.end()) throw EHostError("Cannot finish " + deviceName);
}

std::string DefaultTemplateFolder() { return LibraryFolder() + "reports/"; }

THostPrintService::THostPrintService(TBaseDBConnPool& pool, std::string templateFolder)
    : db_(ConnectOperator(pool)), templateFolder_(std::move(templateFolder)) {}

void THostPrintService::SetParam(const std::string& name, const std::string& value) {
  params_[name] = value;
}

// Absolute paths are used as given; "card.rpt" becomes the template folder joined with card.rpt.
std::string THostPrintService::TemplatePath(const std::string& templateFile) const {
  const std::filesystem::path file = std::filesystem::path(templateFile);
  if (file.is_absolute()) return templateFile;
  return (std::filesystem::path(templateFolder_) / file).string();
}

void THostPrintService::PrintReport(const std::string& templateFile) {
  try {  // this print's parameters are forgotten either way
    Print(templateFile);
  } catch (...) {
    // Clearing on both paths keeps one print's parameters, such as BarID, from reaching the next
    // print.
    params_.clear();
    throw;
  }
  params_.clear();
}

TPrintedForm THostPrintService::Prepare(const std::string& templateFile) {
  const std::string path = TemplatePath(templateFile);
  std::error_code ec;
  // The error_code form keeps a filesystem error from throwing; it is reported as not found.
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec))
    throw EHostError("Print template '" + templateFile + "' not found (looked for " + path + ")");
  TReportTemplate form = ParseReportTemplate(ReadFile(path), templateFile);

  // BarID is required and trimmed, and a blank value counts as missing.
  const auto barParam = params_.find("BarID");
  if (barParam == params_.end() || Trim(barParam->second).empty())
    throw EHostError("Print parameter 'BarID' is not set for '" + templateFile + "'");
  const std::string barID = Trim(barParam->second);
  TVisitData visit = ReadVisit(*db_, barID);

  // Font metrics and painting need a GUI application. The check comes after the template and visit
  // reads, so their errors are raised first.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw EHostError("Printing needs a QGuiApplication in the program");

  // Every text is filled before anything is drawn, so a bad template draws nothing.
  auto data = std::make_shared<TPrintedForm::TData>();
  data->texts = FillReportTexts(form, visit.fields, params_, templateFile);
  data->form = std::move(form);
  data->itemNames = std::move(visit.itemNames);
  data->photo = std::move(visit.photo);
  // The title joins the template name and bar ID, e.g. "card.rpt 123". WritePdf uses the first
  // form's title for the document.
  data->title = templateFile + " " + barID;
  return TPrintedForm(std::move(data));
}

void THostPrintService::WritePdf(const TPrintedForm& form, const std::string& path) {
  WritePdf(std::vector<TPrintedForm>{form}, path);
}

void THostPrintService::WritePdf(const std::vector<TPrintedForm>& forms, const std::string& path) {
  if (forms.empty()) return;
  // The forms are written beside their destination and take its place only when
  // complete: a failed print leaves no broken file, and an earlier one stays intact.
  const std::string partial = path + ".part";
  try {
    {
      // The writer lives in its own block, so the file is closed before the rename.
      QPdfWriter writer(Q(partial));
      writer.setTitle(Q(forms.front().Title()));
      writer.setCreator(QStringLiteral("Korva workstation"));
      // At 300 dpi RenderPages works with about 11.81 pixels a millimetre.
      writer.setResolution(300);
      TPrintedForm::RenderPages(forms, writer, "the PDF file " + path);
    }
    // rename replaces any existing file at path.
    std::filesystem::rename(partial, path);
  } catch (...) {
    std::error_code ignored;
    // Errors while removing are ignored, so the original exception reaches the caller.
    std::filesystem::remove(partial, ignored);
    throw;
  }
}

void THostPrintService::Print(const std::string& templateFile) {
  const TPrintedForm form = Prepare(templateFile);
  // Without a set output file, the name is the template stem plus the trimmed bar ID: card.rpt
  // with BarID " 123 " gives card_123.pdf.
  std::string output = outputFile_;
  if (output.empty()) {
    std::string stem = std::filesystem::path(templateFile).stem().string();
    output = stem + "_" + Trim(params_["BarID"]) + ".pdf";
  }
  if (batch_) {  // a page of the document EndBatch writes
    // The first form's output name serves the whole batch.
    if (batchForms_.empty()) batchOutput_ = output;
    batchForms_.push_back(form);
    return;
  }
  // A preview hook takes the place of the file, and lastPrinted_ is left unchanged.
  if (previewHook_) {
    previewHook_({form});
    return;
  }
  WritePdf(form, output);
  lastPrinted_ = output;
}

void THostPrintService::BeginBatch() {
  // Forms left from an unfinished batch are dropped; batchOutput_ is set by the batch's first
  // Print.
  batch_ = true;
  batchForms_.clear();
}

void THostPrintService::CancelBatch() {
  batch_ = false;
  batchForms_.clear();
}

int THostPrintService::EndBatch() {
  if (!batch_) throw EHostError("No batch of forms has been begun");
  std::vector<TPrintedForm> forms = std::move(batchForms_);
  // The batch is ended before anything is written, so a failing WritePdf still leaves no batch
  // open, and its forms are gone.
  CancelBatch();
  // An empty batch writes no file and returns 0.
  if (forms.empty()) return 0;
  if (previewHook_) {  // one preview: the user prints or saves the pages once
    previewHook_(forms);
    return static_cast<int>(forms.size());
  }
  WritePdf(forms, batchOutput_);
  lastPrinted_ = batchOutput_;
  return static_cast<int>(forms.size());
}

}  // namespace korva::host
