{
  global: retro_*;
  local: *;
};
