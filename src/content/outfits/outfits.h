#pragma once
// The outfit catalogue: every outfit the player can wear, by outfit index (the position in
// the list is the index saved under "SelectedSkin"), with its name, its price and its
// model. The home scene's shop and the match's skins are both built from this list, so
// they always show the same outfits. Index 0 is free.
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace tov {
class GameObject;
class Transform;
}  // namespace tov

namespace tov::content::outfits {

enum class Hat { None, Cap, Safari, Wizard, Chef, Crown, Beanie };
enum class Accessory { None, Backpack, Scarf, Cape, Apron, Glasses };

struct Outfit {
  std::string name;
  int price = 0;  // coins; 0 is free
  glm::vec4 shirt{1.0f};
  glm::vec4 trousers{1.0f};
  glm::vec4 hair{1.0f};
  Hat hat = Hat::None;
  glm::vec4 hatColor{1.0f};
  Accessory accessory = Accessory::None;
  glm::vec4 accessoryColor{1.0f};
};

const std::vector<Outfit>& Catalogue();
// The outfit at `index`, or the free outfit 0 when there is none there.
const Outfit& At(int index);

// A character in the outfit on the humanoid rig, with an Animator ("Run", "Jump",
// "Taunt"). The root stands on the ground at its origin, facing +z.
GameObject* CreateModel(const Outfit& outfit, Transform* parent);

}  // namespace tov::content::outfits
