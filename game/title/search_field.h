#pragma once
// The title's search field: a box that takes the keyboard while it has the focus (a click or Tab
// gives it). Typed text goes on the end, Erase (Backspace) takes off the last character, and the
// title's back key empties it (StageManager::update asks clear() first). Every change goes to
// onChange with the whole query.
#include <functional>
#include <string>

#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"

namespace game {

class SearchField : public engine::Pressable {
 public:
  std::function<void(const std::string&)> onChange;
  engine::ComponentRef<engine::Label> text;     // the query, or the hint while it is empty
  engine::ObjectRef clearBtn;                   // shown while there is a query
  std::string hint;  // empty: "Search" in the language shown

  bool takesKeys() const override { return true; }
  void onClick() override;
  void update() override;
  void onDestroy() override;

  const std::string& query() const { return query_; }
  void setQuery(const std::string& q);
  // Whether the field has the focus (and so the keys) now.
  bool focused() const;
  // Empties the query; false when it was empty already.
  bool clear();

 private:
  void show();
  std::string query_;
};

}  // namespace game
