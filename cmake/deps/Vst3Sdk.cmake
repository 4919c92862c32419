# Vst3 SDK targets.
