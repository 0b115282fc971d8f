// SPDX-License-Identifier: GPL-3.0-or-later
// The setup dialog: the station's call sign, continent, entry class, e-mail
// address, name and station description, the duplicate check list option, the
// interface language and the contest period. Works on the settings in memory only; the settings
// file is written when the program closes.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TOptDlgBox : public QDialog {
    Q_OBJECT

  public:
    explicit TOptDlgBox(QWidget* owner);

    // Fills the controls from the settings and shows the dialog modally.
    // 1: closed with OK, the settings now hold the dialog's values; 0: the
    // settings are untouched.
    int Execute();

    // Captions and dialog font in the language selected in RGL.
    void SetCaptions();
    void RGLClick();
    // Proposes the continent of the call sign being typed.
    void EditCallChange();
    // OK: closes the dialog unless the contest period cannot be read, which
    // is said in a message while the dialog stays open.
    void OKBtnClick();

    QLabel* L1;
    QLineEdit* EditCall;
    QLabel* L2;
    QComboBox* EditCont;
    QLabel* L3;
    QComboBox* EditCategory;
    QLabel* L4;
    QLineEdit* EditMail;
    QLabel* L5;
    QLineEdit* EditName;
    QLabel* L6;
    QPlainTextEdit* MemoEquipments;
    QGroupBox* GB1;
    QCheckBox* CBChk;
    QGroupBox* RGL;
    QRadioButton* RGLItem[2];
    QButtonGroup* RGLGroup;
    // The contest period in UTC, "yyyy-mm-dd hh:mm"; an empty field sets no
    // limit on its side.
    QLabel* L7;
    QLineEdit* EditPeriodStart;
    QLabel* L8;
    QLineEdit* EditPeriodEnd;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The selected language item: 0 Japanese, 1 English.
    int RGLIndex() const;
    void SetRGLIndex(int index);

  private:
    // 1 until Execute has filled the controls: the call sign set then must
    // not replace the stored continent.
    int Updating = 1;
};
