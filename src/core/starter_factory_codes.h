#pragma once
// The codes a ZRV starter leaves the factory with. They are the defaults of the security rows of
// the parameter table and what the simulated starter answers before anyone changed them; every
// user of these codes takes them from here.

namespace zrv {

inline constexpr int kFactoryLevel2Password = 100;  // "Set Level 2 Password", three digits
inline constexpr int kFactoryLevel3Password = 1000; // "Set Level 3 Password", four digits
inline constexpr int kFactoryAccessCode = 1;        // "Set Access Code", one digit

} // namespace zrv
