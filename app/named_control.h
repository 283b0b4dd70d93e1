#pragma once
// A control made with its objectName, the name the window's design and the
// tests know it by.

#include <QWidget>

namespace tessel {

template <class T>
T* Named(QWidget* parent, const char* name) {
  auto* control = new T(parent);
  control->setObjectName(name);
  return control;
}

}  // namespace tessel
