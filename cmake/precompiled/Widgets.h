// The Qt Widgets headers the window's files read, for the libraries and
// test programs that build on Qt Widgets (see Core.h).
#pragma once

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
