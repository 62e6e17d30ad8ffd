// audio_probe: whether SDL can open a sound output on this machine, as the
// programs' SDL audio output would open it (48 kHz, 32-bit float, stereo,
// SDL converting to what the device takes). scripts/run --window asks it
// before it gives the programs in windows the SDL output. Prints the
// driver SDL took and exits 0, or prints why it cannot and exits 1. SDL's
// own variables (SDL_AUDIODRIVER, ...) choose the driver as for the
// programs.

#include <SDL.h>

#include <cstdio>

int main() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("SDL audio cannot start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    SDL_AudioSpec have;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::printf("SDL cannot open an output device: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    std::printf("SDL audio output through %s\n", driver ? driver : "an unnamed driver");
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
