// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the window tests: answering a modal dialog from inside its own
// event loop, and a program folder with the files a test needs.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// While it lives, answers every modal window of type T as soon as it is up:
// runs answer on it (fill in fields, press a button). The answer must close
// the window, or it runs again at the next turn of the event loop.
template <class T> class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(T&)> answer) : Answer(std::move(answer)) {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
                ++Count;
                Answer(*window);
            }
        });
        Timer.start();
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // How many times a window of type T was answered.
    int Count = 0;

  private:
    std::function<void(T&)> Answer;
    QTimer Timer;
};

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QTest>
#include <QTreeView>

// The date column of Qt's file dialog for the file name in the folder it
// shows (waits for the folder to be read); empty when it is not listed.
inline QString ShownFileDate(QFileDialog& dialog, const QString& name) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return QString();
    QString date;
    (void)QTest::qWaitFor(
        [&] {
            const QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row)
                if (model->index(row, 0, root).data().toString() == name) {
                    date = model->index(row, 3, root).data().toString();
                    return true;
                }
            return false;
        },
        5000);
    return date;
}
