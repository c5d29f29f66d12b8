/*
 * Places each control at its load position from the form.
 */
#include "draw/scene.h"

namespace ms {

Scene::Scene() {
  for (const ControlInfo& c : kControls) (*this)[c.id] = Position{c.left, c.top};
}

}  // namespace ms
