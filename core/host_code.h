#pragma once

#include <cstdint>

namespace plugkit {

// The host as identified from its name. Host-dependent behaviour exists only
// in the VST3 wrapper and is keyed by these codes.
enum class HostCode : std::int32_t {
  NotIdentified = -1,
  Unknown = 0,
  Reaper = 1,
  ProTools = 2,
  Cubase = 3,
  Nuendo = 4,
  Cakewalk = 5,
  Vegas = 6,
  FruityLoops = 7,
  Samplitude = 8,
  AbletonLive = 9,
  Tracktion = 10,
  NTracks = 11,
  Melodyne = 12,
  VstManLib = 13,
  AuLab = 14,
  Forte = 15,
  Chainer = 16,
  Audition = 17,
  Orion = 18,
  Bias = 19,
  SawStudio = 20,
  Logic = 21,
  GarageBand = 22,
  DigitalPerformer = 23,
  Standalone = 24,
  AudioMulch = 25,
  Presonus = 26,
  Vst3PluginTestHost = 27,
  Ardour = 28,
  Renoise = 29,
  OpenMpt = 30,
  WaveLab = 31,
  WaveLabElements = 32,
  TwistedWave = 33,
  BitwigStudio = 34,
  Www = 35,
  Reason = 36,
  GwVst = 37,
  Waveform = 38,
  Audacity = 39,
  Acoustica = 40,
  PluginDoctor = 41,
  IzotopeRx = 42,
  SaviHost = 43,
  BlueCatVstHost = 44,
  Mixbus = 45,
};

// Looks for the known host names, in a fixed order, in the ASCII-lower-cased
// name (cut to 255 bytes); the first one found decides, none gives Unknown.
// A null name is treated as empty. Any thread: it reads only its argument.
HostCode HostCodeFromName(const char* hostName);

}  // namespace plugkit
