// SPDX-License-Identifier: GPL-3.0-or-later
// The multiplier edit dialog: shows one QSO of the work log and lets the user
// correct its multiplier (OPT1) and continent (OPT2).
#pragma once

#include <QDialog>
#include <string_view>

#include "logdata/LogFormat.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct RUNMULTIPLIER;

class TQSODlgBox : public QDialog {
    Q_OBJECT

  public:
    explicit TQSODlgBox(QWidget* owner);

    // Shows the record and runs the dialog modally. 1: OK was pressed and the
    // record's OPT1 and OPT2 hold the dialog's values (upper-cased, at most 8
    // bytes); 0: the record is unchanged. A mark of the program in OPT1
    // ("*DUP*", "*INV*") is no multiplier: the field then opens with
    // stationMultiplier (empty unless given), and OK refuses any multiplier
    // that begins with "*". A field the run derives afresh from the call (the
    // prefix table resolves it) is shown as the run gives it and cannot be
    // changed; a note says so.
    int Execute(QSOREC& record, std::string_view stationMultiplier = {});

    // OK: taken unless the multiplier is one of the program's marks.
    void OKBtnClick();

    QLabel* LOrg;
    QLabel* L1;
    QLineEdit* EditDXCC;
    QLabel* L2;
    QComboBox* EditCont;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    // Says which field the next run gives afresh (shown only for such a QSO).
    QLabel* Note;

  private:
    void ShowNote(const RUNMULTIPLIER& run);
};

// The QSO line the dialog shows (Shift-JIS bytes).
std::string QsoLine(const QSOREC& record);

// A multiplier or continent as the dialog stores it: at most 8 bytes, never
// half of a double-byte character, single-byte letters upper-cased.
std::string MultiplierText(const std::string& typed);
