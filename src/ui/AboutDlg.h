// SPDX-License-Identifier: GPL-3.0-or-later
// Help: About KORVANT. The program's version, the prefix table in use (where
// it is read from, the country file it was made from and its date) and the
// licence.
#pragma once

#include <QDialog>

class QLabel;

class TAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutDlg(QWidget* owner);
    // Fills the texts for Language and shows the box modally.
    int Execute();

    // The texts shown, for the tests.
    QString Text() const;

    QLabel* Label;
};
