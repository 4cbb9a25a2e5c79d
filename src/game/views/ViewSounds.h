#pragma once
namespace Quillory {

// The sound every button handler of the views plays first.
class ViewSounds {
  public:
    // The "button" clip through the service registry's sound manager; nothing without one.
    static void PlayButton();
};

}  // namespace Quillory
