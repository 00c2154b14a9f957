// The movie player: libavformat probes and reads the file, libavcodec decodes, libswscale brings frames
// to rgb565 at the placed size and libswresample the sound to the output's format. Frames are shown when
// the movie's clock reaches them: the sound written so far when the movie has sound, else the program
// clock. The end, or a stream that cannot be decoded, queues EC_COMPLETE and posts the notify message.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/media.h"
#include "platform/media_internal.h"
#include "platform/request_log.h"
#include "platform/system.h"

namespace platform {

namespace {

constexpr std::size_t kIoBufferSize = 32768;
constexpr std::size_t kMaxQueuedFrames = 64; // a file whose sound runs far ahead of its pictures
constexpr std::size_t kMaxPathLength = 260;

// A decoded picture waiting for its time; pts is in movie seconds. The pixels stay empty when the
// movie had no placed rect at decoding, yet the frame still takes its turn in the queue.
struct VideoFrame {
    double pts = 0;
    std::vector<std::uint16_t> pixels; // width x height of the placed rect
};

// One open movie with everything it owns. The members start null, so the destructor can clean up
// after an open that failed at any step.
struct Movie {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    // The whole file when it was opened from memory; ReadMemory and SeekMemory serve it with
    // memoryPos as the read position.
    std::vector<std::uint8_t> memory;
    std::int64_t memoryPos = 0;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    RECT rect{};
    HWND notify = 0;
    bool running = false;
    bool ended = false;
    bool endOfFile = false;
    std::uint32_t startMs = 0; // program clock at run
    double clockBase = 0;      // movie seconds at startMs
    // Sample frames (one sample per channel) credited to the clock since the last MovieRun, which
    // sets it back to zero.
    std::uint64_t audioWritten = 0;
    detail::PcmOutput output{testing::MediaSource::kMovie};
    std::deque<VideoFrame> frames;
    // Interleaved samples, so its size is frames times kMediaChannels.
    std::vector<std::int16_t> sound; // decoded, not yet written
    std::vector<std::int16_t> block;
    std::deque<std::int32_t> events;
    std::uint32_t shown = 0;

    // Not copyable: the destructor frees the raw FFmpeg handles, and the memory reader holds this
    // object's address.
    Movie() = default;
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;
    ~Movie();
};

std::unique_ptr<Movie> gMovie;
MovieFrameSink gSink = nullptr;
bool gQuiet = false;

int ReadMemory(void* user, std::uint8_t* buffer, int size) {
    Movie* m = static_cast<Movie*>(user);
    std::int64_t left = std::int64_t(m->memory.size()) - m->memoryPos;
    int n = int(std::min<std::int64_t>(size, std::max<std::int64_t>(left, 0)));
    // The end must be reported as AVERROR_EOF, since FFmpeg does not take a count of 0 as the end
    // of the data.
    if (n <= 0) {
        return AVERROR_EOF;
    }
    std::memcpy(buffer, m->memory.data() + m->memoryPos, std::size_t(n));
    m->memoryPos += n;
    return n;
}

std::int64_t SeekMemory(void* user, std::int64_t offset, int whence) {
    Movie* m = static_cast<Movie*>(user);
    std::int64_t size = std::int64_t(m->memory.size());
    // With AVSEEK_SIZE FFmpeg only asks for the size; the position must not move.
    if ((whence & AVSEEK_SIZE) != 0) {
        return size;
    }
    // The mask drops flag bits such as AVSEEK_FORCE that FFmpeg may add to whence. Seeking exactly
    // to the size is allowed, and the next read then answers end of file.
    std::int64_t base = (whence & 3) == SEEK_SET ? 0 : (whence & 3) == SEEK_CUR ? m->memoryPos : size;
    std::int64_t to = base + offset;
    if (to < 0 || to > size) {
        return -1;
    }
    m->memoryPos = to;
    return to;
}

// Each call accepts a null handle, so a half-built movie can be freed. The format context goes
// before io because it still refers to it. The buffer is taken from io rather than remembered from
// the allocation, as FFmpeg may have replaced it meanwhile.
void Free(Movie& m) {
    sws_freeContext(m.sws);
    swr_free(&m.swr);
    avcodec_free_context(&m.video);
    avcodec_free_context(&m.audio);
    av_packet_free(&m.packet);
    av_frame_free(&m.frame);
    avformat_close_input(&m.format);
    if (m.io != nullptr) {
        av_freep(&m.io->buffer);
        avio_context_free(&m.io);
    }
}

Movie::~Movie() {
    // Sound stops before the decoders and buffers behind it go away.
    output.Stop();
    Free(*this);
}

// Answers an opened decoder that the caller must free, or null when there is no decoder or it will
// not open.
AVCodecContext* OpenDecoder(AVFormatContext* format, int stream) {
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (ctx == nullptr || avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// Fills in streams, decoders and the converter for an opened format context. A picture stream is
// required, from 1 to 4096 pixels each way; sound is optional. On false the partial state stays in
// m for its destructor.
bool Prepare(Movie& m) {
    if (avformat_find_stream_info(m.format, nullptr) < 0) {
        return false;
    }
    m.videoStream = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m.videoStream < 0) {
        return false;
    }
    m.video = OpenDecoder(m.format, m.videoStream);
    if (m.video == nullptr || m.video->width <= 0 || m.video->height <= 0 || m.video->width > 4096 ||
        m.video->height > 4096) {
        return false;
    }
    m.audioStream = av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, m.videoStream, nullptr, 0);
    if (m.audioStream >= 0) {
        // A movie whose sound cannot be decoded still plays its pictures, on the program clock.
        m.audio = OpenDecoder(m.format, m.audioStream);
        AVChannelLayout out{};
        av_channel_layout_default(&out, int(detail::kMediaChannels));
        // Any failure here sets audioStream to -1, the value by which Clock, MovieRun and
        // MovieService choose the program clock and leave the output alone.
        if (m.audio == nullptr || m.audio->sample_rate <= 0 || m.audio->ch_layout.nb_channels <= 0 ||
            swr_alloc_set_opts2(&m.swr, &out, AV_SAMPLE_FMT_S16, int(detail::kMediaRate), &m.audio->ch_layout,
                                m.audio->sample_fmt, m.audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(m.swr) < 0) {
            avcodec_free_context(&m.audio);
            swr_free(&m.swr);
            m.audioStream = -1;
        }
    }
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    return m.packet != nullptr && m.frame != nullptr;
}

// Shared end of both open calls. The previous movie is closed before the new one is tried, so a
// failed open leaves no movie at all.
bool OpenWith(std::unique_ptr<Movie> m, const char* url) {
    if (!gQuiet) {
        av_log_set_level(AV_LOG_QUIET); // failures are answers here, not console text
        gQuiet = true;
    }
    MovieClose();
    if (avformat_open_input(&m->format, url, nullptr, nullptr) < 0) {
        return false; // the format context is freed by the failed open
    }
    if (!Prepare(*m)) {
        return false;
    }
    // Only the pointer changes hands; the object keeps its address, which the memory reader was
    // given as its user pointer.
    gMovie.reset(m.release());
    return true;
}

// Needs an open movie. The event is stored before the message is posted, so a window that answers
// the message finds it; without a notify window the event just waits for MovieGetEvent.
void Queue(std::int32_t code) {
    Movie& m = *gMovie;
    m.events.push_back(code);
    if (m.notify != 0) {
        PostMessage(m.notify, WM_MOVIE_NOTIFY, 0, 0);
    }
}

// Movie time in seconds. While paused it is clockBase alone; while running, the sound written or
// the program time since MovieRun is added. With the program clock, a base of 2.0 and 1500 ms
// since the run give 3.5.
double Clock(const Movie& m) {
    if (!m.running) {
        return m.clockBase;
    }
    if (m.audioStream >= 0) {
        return m.clockBase + double(m.audioWritten) / detail::kMediaRate;
    }
    return m.clockBase + double(TimeMs() - m.startMs) / 1000.0;
}

// Turns a stream's own time units into seconds: 180000 in a time base of 1/90000 is 2.0. A missing
// timestamp becomes 0, which makes the frame due at once.
double StreamSeconds(const Movie& m, int stream, std::int64_t pts) {
    if (pts == AV_NOPTS_VALUE) {
        return 0;
    }
    return double(pts) * av_q2d(m.format->streams[stream]->time_base);
}

bool ConvertFrame(Movie& m, VideoFrame& out) {
    std::int32_t w = m.rect.right - m.rect.left, h = m.rect.bottom - m.rect.top;
    if (w <= 0 || h <= 0) {
        return true; // not placed yet: nothing to draw
    }
    // The scaler is kept while sizes and format stay the same and rebuilt when the rect or the
    // decoded frame changes.
    m.sws = sws_getCachedContext(m.sws, m.frame->width, m.frame->height, AVPixelFormat(m.frame->format), w, h,
                                 AV_PIX_FMT_RGB565, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m.sws == nullptr) {
        return false;
    }
    out.pixels.assign(std::size_t(w) * std::size_t(h), 0);
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
    // The stride is in bytes, two for each rgb565 pixel.
    int dstStride[4] = {w * 2, 0, 0, 0};
    return sws_scale(m.sws, m.frame->data, m.frame->linesize, 0, m.frame->height, dst, dstStride) == h;
}

// Takes every frame the decoder has ready; false on a decode error.
bool Receive(Movie& m, AVCodecContext* ctx, bool video) {
    for (;;) {
        int r = avcodec_receive_frame(ctx, m.frame);
        // Both answers are normal: the decoder wants another packet, or it has been drained
        // completely.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        if (video) {
            VideoFrame f;
            f.pts = StreamSeconds(m, m.videoStream, m.frame->best_effort_timestamp);
            bool ok = m.frame->width > 0 && m.frame->height > 0 && ConvertFrame(m, f);
            av_frame_unref(m.frame);
            if (!ok) {
                return false;
            }
            m.frames.push_back(std::move(f));
        } else {
            // The converter gives only an upper bound, so the buffer grows by that much and is
            // then cut back to what was written. A failed conversion counts as zero frames: its
            // sound is lost, but the movie goes on.
            int room = swr_get_out_samples(m.swr, m.frame->nb_samples);
            if (room > 0) {
                std::size_t base = m.sound.size();
                m.sound.resize(base + std::size_t(room) * detail::kMediaChannels);
                std::uint8_t* dst = reinterpret_cast<std::uint8_t*>(m.sound.data() + base);
                int n = swr_convert(m.swr, &dst, room, const_cast<const std::uint8_t**>(m.frame->extended_data),
                                    m.frame->nb_samples);
                m.sound.resize(base + std::size_t(std::max(n, 0)) * detail::kMediaChannels);
            }
            av_frame_unref(m.frame);
        }
    }
}

// Reads one packet into its decoder; false at the end of the file or on an error (endOfFile tells which).
bool ReadPacket(Movie& m, bool& damaged) {
    int r = av_read_frame(m.format, m.packet);
    // Any read failure counts as the end of the file, so a truncated movie plays out what it has.
    // A null packet puts a decoder into draining, and it takes no more packets until MovieStop
    // flushes it.
    if (r < 0) {
        m.endOfFile = true;
        // Drain both decoders.
        avcodec_send_packet(m.video, nullptr);
        damaged = !Receive(m, m.video, true);
        if (m.audio != nullptr) {
            avcodec_send_packet(m.audio, nullptr);
            // Receive stands on the left so that the sound is drained even when the pictures were
            // already damaged.
            damaged = !Receive(m, m.audio, false) || damaged;
        }
        return false;
    }
    bool ok = true;
    if (m.packet->stream_index == m.videoStream) {
        // Receive empties the decoder after every packet, so the next send does not find it full.
        // Packets of other streams are dropped.
        ok = avcodec_send_packet(m.video, m.packet) >= 0 && Receive(m, m.video, true);
    } else if (m.packet->stream_index == m.audioStream && m.audio != nullptr) {
        ok = avcodec_send_packet(m.audio, m.packet) >= 0 && Receive(m, m.audio, false);
    }
    av_packet_unref(m.packet);
    damaged = !ok;
    return ok;
}

// Every frame that reaches its time is counted, even one with no pixels or no 16-bit screen to go
// to. A sink, when set, receives the frame instead of the screen.
void Show(Movie& m, const VideoFrame& f) {
    ++m.shown;
    std::int32_t w = m.rect.right - m.rect.left;
    if (f.pixels.empty() || w <= 0) {
        return;
    }
    if (gSink != nullptr) {
        gSink(f.pixels.data(), w, m.rect);
        return;
    }
    ScreenView view = GetScreenView();
    if (view.pixels == nullptr || view.bitCount != 16) {
        return;
    }
    // Clips the rect to the screen. With left -10 and right 310 on a 640-wide screen, x0 is 0 and
    // x1 is 310, and each row is read from its 10th pixel on, counted from zero.
    for (std::int32_t y = std::max(m.rect.top, 0); y < m.rect.bottom && y < std::int32_t(view.height); ++y) {
        std::int32_t x0 = std::max(m.rect.left, 0);
        std::int32_t x1 = std::min(m.rect.right, std::int32_t(view.width));
        if (x1 <= x0) {
            break;
        }
        const std::uint16_t* src = f.pixels.data() + std::size_t(y - m.rect.top) * std::size_t(w) + (x0 - m.rect.left);
        std::memcpy(view.pixels + std::ptrdiff_t(y) * view.pitch + x0 * 2, src, std::size_t(x1 - x0) * 2);
    }
    MarkScreenChanged();
}

// The clock must be read while running is still set, or the time since the last run would be lost.
// ended keeps MovieRun refusing until MovieStop has rewound the movie.
void Finish(Movie& m) {
    m.clockBase = Clock(m);
    m.running = false;
    m.ended = true;
    m.output.Stop();
    Queue(EC_COMPLETE);
}

} // namespace

// Null sends the frames to the screen again.
void SetMovieFrameSink(MovieFrameSink sink) {
    gSink = sink;
}

// A path that is empty or longer than 260 characters is refused before the current movie is
// touched.
bool MovieOpen(const std::string& programPath) {
    if (programPath.empty() || programPath.size() > kMaxPathLength) {
        return false;
    }
    std::unique_ptr<Movie> m(new Movie);
    std::string host = HostPath(programPath);
    if (RequestLogOn()) {
        std::error_code error;
        RequestLogAdd("file", programPath, std::filesystem::is_regular_file(host, error));
    }
    return OpenWith(std::move(m), host.c_str());
}

// The data is copied, so the caller may release it after the call.
bool MovieOpenMemory(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<Movie> m(new Movie);
    m->memory.assign(data, data + size);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    m->format = avformat_alloc_context();
    if (buffer == nullptr || m->format == nullptr) {
        av_free(buffer);
        return false;
    }
    // Once this succeeds, the buffer belongs to io and Free releases it; until then each failure
    // path has to free it here.
    m->io = avio_alloc_context(buffer, int(kIoBufferSize), 0, m.get(), ReadMemory, nullptr, SeekMemory);
    if (m->io == nullptr) {
        av_free(buffer);
        return false;
    }
    m->format->pb = m->io;
    return OpenWith(std::move(m), nullptr);
}

bool MovieIsOpen() {
    return gMovie != nullptr;
}

void MovieClose() {
    gMovie.reset();
}

// Answers the size of the decoded picture, not that of the placed rect.
bool MovieGetVideoSize(std::int32_t& width, std::int32_t& height) {
    if (!gMovie) {
        return false;
    }
    width = gMovie->video->width;
    height = gMovie->video->height;
    return true;
}

// Show steps through the pixels by the current rect's width, so frames scaled for another rect
// must not stay queued. The position may be negative; Show clips it.
bool MovieSetWindowPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!gMovie || width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        return false;
    }
    gMovie->rect = RECT{x, y, x + width, y + height};
    gMovie->frames.clear(); // made for the old size
    return true;
}

bool MovieSetNotifyWindow(HWND window) {
    if (!gMovie) {
        return false;
    }
    gMovie->notify = window;
    return true;
}

// Starts or resumes. A movie already running is left as it is and answers true; one that has ended
// needs MovieStop first.
bool MovieRun() {
    if (!gMovie || gMovie->ended) {
        return false;
    }
    Movie& m = *gMovie;
    if (!m.running) {
        m.clockBase = Clock(m);
        m.audioWritten = 0;
        m.startMs = TimeMs();
        m.running = true;
        if (m.audioStream >= 0) {
            m.output.Start();
        }
    }
    return true;
}

// Folds the time played so far into clockBase before clearing running, so that MovieRun resumes
// from there. Pausing twice changes nothing.
bool MoviePause() {
    if (!gMovie) {
        return false;
    }
    Movie& m = *gMovie;
    m.clockBase = Clock(m);
    m.running = false;
    m.output.Stop();
    return true;
}

bool MovieStop() {
    if (!gMovie) {
        return false;
    }
    Movie& m = *gMovie;
    m.running = false;
    m.output.Stop();
    // Both decoders are flushed because they may hold data from before the seek or be in the
    // drained state. Only a successful seek empties the queues and clears ended, which lets
    // MovieRun start again from 0.
    if (av_seek_frame(m.format, m.videoStream, 0, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(m.video);
        if (m.audio != nullptr) {
            avcodec_flush_buffers(m.audio);
        }
        m.frames.clear();
        m.sound.clear();
        m.clockBase = 0;
        m.endOfFile = false;
        m.ended = false;
    }
    return true;
}

// In seconds: the container's duration when it has one, else the picture stream's, else 0. The
// container counts in AV_TIME_BASE units, so 90500000 is 90.5.
double MovieDuration() {
    if (!gMovie) {
        return 0;
    }
    const Movie& m = *gMovie;
    if (m.format->duration > 0) {
        return double(m.format->duration) / AV_TIME_BASE;
    }
    const AVStream* s = m.format->streams[m.videoStream];
    return s->duration > 0 ? StreamSeconds(m, m.videoStream, s->duration) : 0;
}

double MoviePosition() {
    return gMovie ? Clock(*gMovie) : 0;
}

// Hands out the oldest event first. Events live in the movie, so closing it discards those not yet
// fetched.
bool MovieGetEvent(std::int32_t& code) {
    if (!gMovie || gMovie->events.empty()) {
        return false;
    }
    code = gMovie->events.front();
    gMovie->events.pop_front();
    return true;
}

std::uint32_t MovieFramesShown() {
    return gMovie ? gMovie->shown : 0;
}

namespace detail {

// One step of playback, to be called repeatedly: reads ahead as needed, writes the sound owed,
// then shows the frames that are due.
void MovieService() {
    if (!gMovie || !gMovie->running) {
        return;
    }
    Movie& m = *gMovie;
    std::uint32_t due = m.audioStream >= 0 ? m.output.FramesDue() : 0;
    // due counts sample frames, soundWanted single samples, and one call writes at most
    // kMaxBlockFrames frames.
    std::size_t soundWanted = std::min<std::size_t>(due, kMaxBlockFrames) * kMediaChannels;
    bool damaged = false;
    // Read until the sound owed is there and the pictures reach the clock (or the file ends).
    while (!m.endOfFile && !damaged && m.frames.size() < kMaxQueuedFrames) {
        // The sound in hand is written further down, so the clock is judged as it will stand after
        // that. Reading goes on until the last queued picture lies beyond it.
        double clock = Clock(m) + double(std::min<std::size_t>(due, m.sound.size() / kMediaChannels)) / kMediaRate;
        bool needSound = m.audioStream >= 0 && m.sound.size() < soundWanted;
        bool needPicture = m.frames.empty() || m.frames.back().pts <= clock;
        if (!needSound && !needPicture) {
            break;
        }
        ReadPacket(m, damaged);
    }
    if (damaged) {
        Finish(m);
        return;
    }
    if (m.audioStream >= 0) {
        // Sound that falls short in mid-file moves the clock only by what was written, so the
        // pictures wait for it. Once file and sound are used up, 800 frames owed with 300 left
        // still move it by 800.
        std::size_t frames = std::min(soundWanted, m.sound.size()) / kMediaChannels;
        m.block.assign(m.sound.begin(), m.sound.begin() + std::ptrdiff_t(frames * kMediaChannels));
        m.sound.erase(m.sound.begin(), m.sound.begin() + std::ptrdiff_t(frames * kMediaChannels));
        m.output.Write(m.block, frames);
        // Past the end of the sound the pictures go on by the program clock's share.
        m.audioWritten += m.endOfFile && m.sound.empty() ? std::max<std::size_t>(due, frames) : frames;
    }
    double clock = Clock(m);
    // Several overdue frames are shown in order within one call, so the newest stays on the
    // screen.
    while (!m.frames.empty() && m.frames.front().pts <= clock) {
        Show(m, m.frames.front());
        m.frames.pop_front();
    }
    if (m.endOfFile && m.frames.empty() && (m.audioStream < 0 || m.sound.empty())) {
        Finish(m);
    }
}

// gQuiet stays set, as FFmpeg's log level holds for the whole process.
void MovieReset() {
    gMovie.reset();
    gSink = nullptr;
}

} // namespace detail

} // namespace platform
