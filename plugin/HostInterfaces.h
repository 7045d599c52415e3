// What the host and the library see of each other. A host compiles against this
// header (and KorvaPlugin.h for the exports).
//
// Reference-counted interfaces (IWinMain) start with the three counting operations
// and then declare their operations in a fixed order, so a separately built host
// lines up with the library. The objects that IWinMain hands out (user, services,
// parameters, numbering rules) belong to the host: the library borrows them for one
// operation and never frees them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Interface.h"

class QWidget;

namespace korva {

class TBaseDBConnPool;

// ---- Host objects -------------------------------------------------------------

class IUser {
 public:
  virtual std::string UserName() const = 0;
  // The account value; nullopt when it is null.
  virtual std::optional<std::string> AccountValue() const = 0;
  virtual std::vector<std::string> FunctionCodes() const = 0;

 protected:
  ~IUser() = default;
};

class ICustomQuery {
 public:
  // Lets the user edit the saved conditions of a data source.
  virtual void EditQueries(const std::string& userName, const std::string& source) = 0;
  // Fills `names` with the user's saved conditions for the source, in display order.
  virtual void ListQueries(const std::string& source, const std::string& userName,
                           std::vector<std::string>& names) = 0;
  // True when the condition exists; `sql` is then the part after `where`.
  virtual bool GetQuerySQL(const std::string& source, const std::string& userName,
                           const std::string& name, std::string& sql) = 0;

 protected:
  ~ICustomQuery() = default;
};

class IPrintService {
 public:
  // The value is available to the next printed template under `name`.
  virtual void SetParam(const std::string& name, const std::string& value) = 0;
  // Prints the template with the parameters set before.
  virtual void PrintReport(const std::string& templateFile) = 0;

  // A batch makes one document of several prints, so a run of forms is saved or
  // printed once instead of once per form. The operations follow the two above,
  // which keep their places.
  //
  // Between BeginBatch and EndBatch every PrintReport adds its form as the next page
  // and shows or writes nothing; a PrintReport that raises adds no page and the batch
  // goes on. EndBatch hands the pages over as one document (the host asks once where
  // to save it, or prints it once) and returns how many there were; with none it
  // does nothing and returns 0. CancelBatch drops the pages. Either ends the batch.
  virtual void BeginBatch() = 0;
  virtual int EndBatch() = 0;
  virtual void CancelBatch() = 0;

 protected:
  ~IPrintService() = default;
};

class ISysParams {
 public:
  virtual int Count() const = 0;
  virtual std::string Name(int index) const = 0;
  virtual std::string Value(int index) const = 0;

 protected:
  ~ISysParams() = default;
};

// The stored counter of a sequence field, a persistent object of the host.
class ISeqCounter {
 public:
  virtual std::string CounterMask() const = 0;
  virtual void SetCounterMask(const std::string& mask) = 0;
  virtual int CounterValue() const = 0;
  virtual void SetCounterValue(int value) = 0;
  // 0 when the row of CounterMask was found and loaded, -1 when none exists.
  virtual int Find() = 0;
  virtual int Insert() = 0;
  virtual int Update() = 0;
  // Transactions of the counter's own connection.
  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;

 protected:
  ~ISeqCounter() = default;
};

// One entry of a sequence field's MaskFields.
struct TMaskFieldEntry {
  int SeqPosition = 0;    // Position of the sequence field
  int FieldPosition = 0;  // Position of a field whose text the mask keeps
};

class INumberField {
 public:
  virtual int CalcOrder() const = 0;
  virtual int Position() const = 0;
  virtual int FieldLength() const = 0;
  virtual int FieldKind() const = 0;  // 4: sequence number
  virtual std::string FieldText() const = 0;
  virtual void SetFieldText(const std::string& text) = 0;
  virtual std::string Mask() const = 0;
  virtual void SetMask(const std::string& mask) = 0;
  virtual std::vector<TMaskFieldEntry> MaskFields() const = 0;
  virtual std::string CalcText() = 0;
  virtual std::string GetSeqText() const = 0;
  virtual ISeqCounter* Counter() = 0;

 protected:
  ~INumberField() = default;
};

class INumberingRule {
 public:
  virtual int RuleNo() const = 0;  // -1 marks an invalid rule
  // The rule's fields; the numbering procedures sort this list in place.
  virtual std::vector<INumberField*>& RuleFields() = 0;

 protected:
  ~INumberingRule() = default;
};

// ---- The main-window interface --------------------------------------------------

// How a closing window ends; the host decides.
enum class TCloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

class IWinMain : public IInterface {
 public:
  virtual QWidget* GetChildOwner() = 0;                 // 1
  virtual void Reserved2() = 0;                         // 2
  virtual void Reserved3() = 0;                         // 3
  virtual void Reserved4() = 0;                         // 4
  virtual IUser* GetCurrentUser() = 0;                  // 5
  virtual ICustomQuery* GetCustomQuery() = 0;           // 6
  virtual void Reserved7() = 0;                         // 7
  virtual void Reserved8() = 0;                         // 8
  virtual IPrintService* GetPrintService() = 0;         // 9
  virtual void Reserved10() = 0;                        // 10
  virtual ISysParams* GetSysParams() = 0;               // 11
  virtual void Reserved12() = 0;                        // 12
  virtual void Reserved13() = 0;                        // 13
  virtual void Reserved14() = 0;                        // 14
  virtual void Reserved15() = 0;                        // 15
  virtual void Reserved16() = 0;                        // 16
  virtual void Reserved17() = 0;                        // 17
  virtual void Reserved18() = 0;                        // 18
  virtual INumberingRule* GetNumberingRule(int ruleNo) = 0;            // 19
  virtual void MDIChildCreate(QWidget* window) = 0;                    // 20
  virtual void MDIChildDestroy(QWidget* window) = 0;                   // 21
  virtual void MDIChildShow(QWidget* window) = 0;                      // 22
  virtual void MDIChildClose(QWidget* window, TCloseAction& action) = 0;  // 23
  virtual void MDIChildActivate(QWidget* window) = 0;                  // 24
  virtual void MDIChildDeactivate(QWidget* window) = 0;                // 25
};

// A host may derive from this to implement only what it offers; the operations the
// library never calls do nothing.
class TWinMainBase : public TInterfacedObject<IWinMain> {
 public:
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved7() override {}
  void Reserved8() override {}
  void Reserved10() override {}
  void Reserved12() override {}
  void Reserved13() override {}
  void Reserved14() override {}
  void Reserved15() override {}
  void Reserved16() override {}
  void Reserved17() override {}
  void Reserved18() override {}
};

}  // namespace korva
