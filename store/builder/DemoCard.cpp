// The demo card: a small image with a handful of conversations that sound
// like calls (speech when espeak-ng is installed, tone patterns otherwise).
#include "store/builder/DemoCard.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "store/Zortime.h"
#include "store/builder/CardImage.h"
#include "store/builder/DemoSpeech.h"
#include "store/builder/ImageFile.h"

namespace zorsd {

namespace {

// One utterance; Voice and Text are passed to SpeakText as they stand.
struct TDemoLine {
    const char* Voice;
    const char* Text;
};

// Slot decides where the header goes and, through RecordNumber, where the audio goes.
struct TDemoRecording {
    uint16_t Slot;
    const char* Address; // UTF-8, stored as Windows-1251
    const char* Console;
    TDeviceDateTime Start;
    double ToneSeconds; // length of the tone version
    std::vector<TDemoLine> Lines;
};

// Built on the first call and kept from then on. Among slots 1 to 12, slots 4, 7, 8, 10 and 11
// stay empty, and the last entry has an empty address.
const std::vector<TDemoRecording>& DemoRecordings() {
    static const std::vector<TDemoRecording> List = {
        {1,
         "Диспетчер",
         "ПУ-1",
         {2016, 10, 25, 14, 7, 12},
         12.0,
         {{"ru", "Диспетчерская, слушаю вас."},
          {"ru+f3", "Здравствуйте. Это третий цех. У нас остановилась линия номер два."},
          {"ru", "Понял вас. Высылаю дежурного электрика, ждите десять минут."},
          {"ru+f3", "Спасибо, ждём."}}},
        {2,
         "101",
         "Пульт 2",
         {2016, 10, 25, 15, 30, 45},
         20.0,
         {{"ru+f3", "Алло, проходная? Ко мне приехала машина с грузом."},
          {"ru", "Назовите, пожалуйста, номер машины."},
          {"ru+f3", "Сто двадцать три. Водитель говорит, что везёт трубы на склад."},
          {"ru", "Хорошо, пропускаю. Пусть встанет у второго шлагбаума."}}},
        {3,
         "Склад №4",
         "ПУ-1",
         {2017, 1, 9, 8, 2, 0},
         8.0,
         {{"ru", "Склад номер четыре. Приёмка закончена, всё сходится с накладной."},
          {"ru+f3", "Отлично, закрывайте смену."}}},
        {5,
         "Gate A",
         "Console 3",
         {2017, 3, 14, 22, 45, 30},
         15.0,
         {{"ru", "Пост охраны у ворот А. Обход завершён, замечаний нет."},
          {"ru+f3", "Принято. Следующий обход в полночь."}}},
        {6,
         "Охрана",
         "ПУ-2",
         {2020, 2, 29, 23, 59, 1},
         25.0,
         {{"ru+f3", "Охрана, добрый вечер. Сработала сигнализация в корпусе Б."},
          {"ru", "Вижу на пульте. Датчик на третьем этаже, окно в коридоре."},
          {"ru+f3", "Отправьте, пожалуйста, наряд и перезвоните мне."},
          {"ru", "Наряд выехал. Перезвоню, как только что-нибудь узнаю."}}},
        {9,
         "Котельная",
         "Пульт 1",
         {2021, 7, 1, 6, 0, 0},
         38.0,
         {{"ru", "Котельная, дежурный Иванов."},
          {"ru+f3", "Доброе утро. Это главный инженер. Какое давление в обратке?"},
          {"ru", "Четыре и две десятых атмосферы, температура семьдесят градусов."},
          {"ru+f3", "Хорошо. В девять часов начнём промывку второго контура, подготовьте насосы."},
          {"ru", "Понял. Насосы проверю, журнал заполню."},
          {"ru+f3", "И запишите показания счётчиков к восьми тридцати."},
          {"ru", "Сделаю. Что-нибудь ещё?"},
          {"ru+f3", "Нет, это всё. Спасибо."}}},
        {12, "", "ПУ-3", {2024, 12, 31, 12, 0, 0}, 5.0, {{"ru", "С наступающим новым годом!"}}},
    };
    return List;
}

// Every recording is padded with silence or cut so that it lies between these lengths.
constexpr double MinSeconds = 5.0, MaxSeconds = 40.0;

void Append(std::vector<int16_t>& To, const std::vector<int16_t>& From) {
    To.insert(To.end(), From.begin(), From.end());
}

void AppendSilence(std::vector<int16_t>& To, double Seconds) {
    // The count is Seconds times DeviceSampleRate, truncated toward zero.
    To.insert(To.end(), static_cast<size_t>(Seconds * DeviceSampleRate), int16_t{0});
}

// A faint, fixed hiss like an open phone line, so pauses do not sound dead.
void AddLineNoise(std::vector<int16_t>& Samples, uint32_t Seed) {
    // The seed is spread by a multiply so neighbouring indexes start far apart; the same seed
    // always gives the same hiss.
    uint32_t State = Seed * 2654435761u + 1;
    for (int16_t& S : Samples) {
        State = State * 1664525u + 1013904223u;
        // A 32-bit linear congruential step that wraps mod 2^32. Its top five bits minus 16 give
        // the noise, and the sum is clamped to ±32767 so a loud sample cannot wrap.
        const int Noise = static_cast<int>(State >> 27) - 16; // -16..15
        S = static_cast<int16_t>(std::max(-32767, std::min(32767, S + Noise)));
    }
}

bool SpeechVersion(const TDemoRecording& R, std::vector<int16_t>& Out) {
    Out.clear();
    Append(Out, ToneSamples(425, 425, 0.8, 6000)); // ring-back before the answer
    AppendSilence(Out, 0.4);
    for (const TDemoLine& L : R.Lines) {
        std::vector<int16_t> Speech;
        // A line that cannot be spoken fails the whole recording; the caller then drops Out and
        // uses the tone version instead.
        if (!SpeakText(L.Voice, L.Text, Speech)) return false;
        Append(Out, Speech);
        AppendSilence(Out, 0.5);
    }
    return true;
}

// Without a speech synthesiser: a pattern of its own for every recording
// (ring-back, touch-tone pairs of beeps, glides), deterministic.
std::vector<int16_t> ToneVersion(const TDemoRecording& R, size_t Index) {
    std::vector<int16_t> Out;
    const size_t Target = static_cast<size_t>(R.ToneSeconds * DeviceSampleRate);
    // Base rises 90 per index: 300 for the first recording, 840 for the seventh.
    const double Base = 300.0 + 90.0 * static_cast<double>(Index);
    size_t Step = 0;
    while (Out.size() < Target) {
        // Adding Index makes each recording open with a different pattern: recording 0 starts with
        // case 0, recording 1 with case 1.
        switch ((Step + Index) % 4) {
        case 0:
            Append(Out, ToneSamples(425, 425, 1.0, 7000));
            AppendSilence(Out, 0.6);
            break;
        case 1:
            Append(Out, ToneSamples(Base, Base * 2.0, 1.5, 9000));
            AppendSilence(Out, 0.3);
            break;
        case 2:
            for (int k = 0; k < 3; ++k) {
                Append(Out, ToneSamples(Base * 1.5 + 40.0 * k, Base * 1.5 + 40.0 * k, 0.15, 8000));
                AppendSilence(Out, 0.1);
            }
            break;
        default:
            Append(Out, ToneSamples(Base * 2.5, Base, 2.0, 8000));
            AppendSilence(Out, 0.4);
            break;
        }
        ++Step;
    }
    // Whole patterns are appended until Target is reached, so the last one is cut here at exactly
    // Target samples.
    Out.resize(Target);
    return Out;
}

} // namespace

bool WriteDemoCardImage(const std::string& Path, std::string& ErrorText) {
    // Find out that the file cannot be written before making all the sound.
    if (!CanWriteImageAt(Path)) {
        ErrorText = "Не удалось записать образ карты: " + Path + " (" + SystemErrorText(errno) + ")";
        return false;
    }

    TCardImageLayout Layout;
    Layout.Cylinders = 8; // 128,520 sectors: 27 slots
    Layout.WithFileSystem = true;
    // The area spans 1 + 16 + 8 + 40 = 65 sectors, inside slot 0's 4688.
    Layout.FileSystemTable = {{0x0001, 16}, {0x0002, 8}, {0x0003, 40}};

    const auto& List = DemoRecordings();
    for (size_t Index = 0; Index < List.size(); ++Index) {
        const TDemoRecording& R = List[Index];
        std::vector<int16_t> Samples;
        if (!SpeechVersion(R, Samples)) Samples = ToneVersion(R, Index);
        const size_t MinSamples = static_cast<size_t>(MinSeconds * DeviceSampleRate);
        const size_t MaxSamples = static_cast<size_t>(MaxSeconds * DeviceSampleRate);
        if (Samples.size() < MinSamples) Samples.resize(MinSamples, 0);
        if (Samples.size() > MaxSamples) Samples.resize(MaxSamples);
        // The noise is added after the length clamp, so padded silence carries the hiss too; seed
        // Index + 1 gives each recording its own hiss.
        AddLineNoise(Samples, static_cast<uint32_t>(Index + 1));

        TCardRecording Rec;
        Rec.Slot = R.Slot;
        Rec.Audio = CompandSamples(Samples);
        // Whole sectors; the tail of the last one is silence.
        const size_t Sectors = (Rec.Audio.size() + SectorSize - 1) / SectorSize;
        Rec.Audio.resize(Sectors * SectorSize, CompandSample(0));
        // RecordNumber equals the slot, so WriteCardImage puts the audio right after the header
        // sector of the same slot. SectorCount is the rounded-up count, so the shown duration
        // grows in steps of 0.064 s.
        Rec.Header = MakeRecordHeader(R.Slot, static_cast<uint16_t>(Sectors), DateTimeToDeviceTime(R.Start),
                                      EncodeCp1251(R.Address), EncodeCp1251(R.Console));
        Layout.Recordings.push_back(std::move(Rec));
    }

    // WriteCardImage leaves errno set on failure, EINVAL for a recording past the end of the
    // image, and the message is built from that errno.
    if (!WriteCardImage(Path, Layout)) {
        ErrorText = "Не удалось записать образ карты: " + Path + " (" + SystemErrorText(errno) + ")";
        return false;
    }
    return true;
}

} // namespace zorsd
