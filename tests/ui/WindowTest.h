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
