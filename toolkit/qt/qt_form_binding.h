// Builds a real window from a TForm and every control it owns, mirrors each
// change of the controls onto their widgets, and turns the widgets' events
// back into the controls' events.
#pragma once

#include <QFont>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "toolkit/control.h"
#include "toolkit/form.h"

class QWidget;

namespace toolkit::qt {

class InputRelay;
class FormWindow;

class FormBinding : public ControlObserver {
 public:
  // Builds the window (hidden) from the form's controls as they stand: their
  // kinds, parents, bounds, fonts and state. Controls made later are not
  // shown. The binding must go before the form does.
  explicit FormBinding(TForm& form);
  ~FormBinding() override;
  FormBinding(const FormBinding&) = delete;
  FormBinding& operator=(const FormBinding&) = delete;

  // Sizes and places the window from the form (client size, position,
  // scrolling, title-bar buttons) and shows it.
  void Show();

  QWidget* Window() const;
  // The widget that shows a control, or nullptr.
  QWidget* WidgetOf(const TControl& control) const;

  void Changed(TControl& control, Change what) override;

  // Lines appended to a pane reach its widget together, once per turn of
  // the event loop, in order; this puts them there now.
  void FlushPanes();
  // Called with each line as it reaches its pane's widget (the benchmarks'
  // trace).
  std::function<void(const TControl& pane, const QString& line)> OnLineShown;

 private:
  QWidget* Build(TControl& control);
  void BuildAll(TComponent& owner);
  void Mirror(TControl& control, QWidget& widget, Change what);
  void MirrorAll(TControl& control, QWidget& widget);
  void UpdateAccessibleName(const TControl& control, QWidget& widget);
  // Applies a change that came from the control's own widget.
  void FromWidget(TControl& control, const std::function<void()>& change);

  TForm& form_;
  QFont font_;
  std::unique_ptr<InputRelay> relay_;
  std::unique_ptr<FormWindow> window_;
  QWidget* content_ = nullptr;
  std::unordered_map<const TControl*, QWidget*> widgets_;
  const TControl* fromWidget_ = nullptr;
  // Lines waiting for the next flush, per pane, at most a pane's worth each.
  std::map<const TControl*, QStringList> pending_;
  bool flushQueued_ = false;
};

}  // namespace toolkit::qt
