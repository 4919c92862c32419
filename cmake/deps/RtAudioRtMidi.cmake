# RtAudio and RtMidi targets.
