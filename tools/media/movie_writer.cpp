/*
 * Encodes generated pictures, and a tone when sound is wanted, into a QuickTime file through
 * FFmpeg. WriteMovieFile sets up one Encoder, writes the header, then for each picture draws,
 * encodes and drains the video and after it the sound for the same stretch of time. Drain hands
 * finished packets to the muxer, and both streams share the single frame and packet held in
 * Encoder. Streams must exist before the header is written, and the encoders must be flushed
 * before the trailer. MovieFileBytes runs the same path through a temporary file.
 */
#include "tools/media/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <fstream>
#include <iterator>

#include "tools/fixtures/temp_dir.h"

namespace fixtures {

namespace {

// Owns the FFmpeg objects of one movie, so an early return in WriteMovieFile frees whatever exists
// by then. The two stream pointers are only borrowed: the streams belong to format and go with it.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Encoder() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format != nullptr) {
            if (format->pb != nullptr) {
                // Freeing the format context does not close its output, so that comes first; pb is
                // still null if setup failed before avio_open.
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }
};

// Writes out the packets the encoder has ready. EAGAIN means it wants another frame and EOF that a
// flush has finished, so true says that nothing failed, not that a packet was written.
bool Drain(Encoder& e, AVCodecContext* ctx, AVStream* stream) {
    for (;;) {
        int r = avcodec_receive_packet(ctx, e.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        // Without a duration the last picture falls outside the track's edit list and players drop it.
        if (e.packet->duration == 0 && ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
            // One tick of the video time base is one picture. It is set before the rescale below,
            // which converts durations along with timestamps.
            e.packet->duration = 1;
        }
        // Writing the header may change a stream's time base, so the stream's current value is
        // used. If it were 1/12800 at 25 fps, picture 3 would get timestamp 3 * 512 = 1536.
        av_packet_rescale_ts(e.packet, ctx->time_base, stream->time_base);
        e.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the loop can
        // reuse it without an unref.
        if (av_interleaved_write_frame(e.format, e.packet) < 0) {
            return false;
        }
    }
}

void DrawPicture(AVFrame* f, int index, int fps) {
    // Colour bars drifting right and a square crossing the picture once a second.
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x) {
            // Eight grey levels from 16 to 212 in bars 40 pixels wide: x 100 in picture 5 gives
            // 120 / 40 = 3, so 3 * 28 + 16 = 100.
            f->data[0][y * f->linesize[0] + x] = std::uint8_t(((x + index * 4) / 40 % 8) * 28 + 16);
        }
    }
    // 4:2:0 keeps one chroma sample per 2 by 2 pixels, hence the halved loops.
    for (int y = 0; y < f->height / 2; ++y) {
        for (int x = 0; x < f->width / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = std::uint8_t(128 + 60 * std::sin((x + index) * 0.05));
            f->data[2][y * f->linesize[2] + x] = std::uint8_t(128 + 60 * std::cos(y * 0.08));
        }
    }
    int side = f->height / 6;
    // Runs from 0 to width - side within a second. At 320 by 240 and 25 fps side is 40, so picture
    // 12 is at 12 * 280 / 24 = 140 and picture 24 at 280, touching the edge. The max prevents a
    // division by zero at 1 fps.
    int sx = (index % fps) * (f->width - side) / std::max(fps - 1, 1);
    for (int y = f->height / 2 - side / 2; y < f->height / 2 + side / 2; ++y) {
        for (int x = sx; x < sx + side; ++x) {
            f->data[0][y * f->linesize[0] + x] = 235;
        }
    }
}

bool Fail(std::string* error, const char* what) {
    if (error != nullptr) {
        *error = what;
    }
    return false;
}

} // namespace

// spec.fps must be above zero, as it is used as a divisor. A failure after avio_open leaves a
// partial file behind.
bool WriteMovieFile(const std::string& hostPath, const MovieSpec& spec, std::string* error) {
    // This changes the log level for the whole process.
    av_log_set_level(AV_LOG_ERROR);
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "mov", hostPath.c_str()) < 0) {
        return Fail(error, "no QuickTime muxer");
    }
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (vc == nullptr) {
        return Fail(error, "no MPEG-4 encoder");
    }
    e.videoStream = avformat_new_stream(e.format, nullptr);
    e.video = avcodec_alloc_context3(vc);
    e.video->width = spec.width;
    e.video->height = spec.height;
    e.video->time_base = AVRational{1, spec.fps};
    e.video->framerate = AVRational{spec.fps, 1};
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->gop_size = spec.fps;
    e.video->bit_rate = 600000;
    // One thread keeps the output independent of the machine's core count.
    e.video->thread_count = 1;
    e.video->flags |= AV_CODEC_FLAG_BITEXACT;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) {
        // Such containers hold the codec setup data in their header, and the encoder has to know
        // that before it is opened.
        e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(e.video, vc, nullptr) < 0 ||
        avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0) {
        return Fail(error, "video encoder would not open");
    }
    e.videoStream->time_base = e.video->time_base;
    if (spec.sound) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        e.audioStream = avformat_new_stream(e.format, nullptr);
        e.audio = avcodec_alloc_context3(ac);
        e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        e.audio->sample_rate = spec.soundRate;
        av_channel_layout_default(&e.audio->ch_layout, 2);
        e.audio->time_base = AVRational{1, spec.soundRate};
        e.audio->flags |= AV_CODEC_FLAG_BITEXACT;
        if (avcodec_open2(e.audio, ac, nullptr) < 0 ||
            avcodec_parameters_from_context(e.audioStream->codecpar, e.audio) < 0) {
            return Fail(error, "sound encoder would not open");
        }
        e.audioStream->time_base = e.audio->time_base;
    }
    if (avio_open(&e.format->pb, hostPath.c_str(), AVIO_FLAG_WRITE) < 0) {
        return Fail(error, "cannot write the file");
    }
    if (avformat_write_header(e.format, nullptr) < 0) {
        return Fail(error, "cannot write the header");
    }
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    const int audioPerFrame = spec.soundRate / spec.fps;
    std::int64_t audioPts = 0;
    for (int i = 0; i < spec.frames; ++i) {
        // The encoder may still hold a reference to the last buffers, so the frame drops them and
        // gets new ones instead of being drawn over.
        av_frame_unref(e.frame);
        e.frame->format = AV_PIX_FMT_YUV420P;
        e.frame->width = spec.width;
        e.frame->height = spec.height;
        if (av_frame_get_buffer(e.frame, 0) < 0) {
            return Fail(error, "out of memory");
        }
        DrawPicture(e.frame, i, spec.fps);
        e.frame->pts = i;
        if (avcodec_send_frame(e.video, e.frame) < 0 || !Drain(e, e.video, e.videoStream)) {
            return Fail(error, "video encoding failed");
        }
        if (spec.sound) {
            av_frame_unref(e.frame);
            e.frame->format = AV_SAMPLE_FMT_S16;
            e.frame->sample_rate = spec.soundRate;
            e.frame->nb_samples = audioPerFrame;
            av_channel_layout_default(&e.frame->ch_layout, 2);
            if (av_frame_get_buffer(e.frame, 0) < 0) {
                return Fail(error, "out of memory");
            }
            auto* s = reinterpret_cast<std::int16_t*>(e.frame->data[0]);
            for (int k = 0; k < audioPerFrame; ++k) {
                double t = double(audioPts + k) / spec.soundRate;
                // The pitch goes 330, 440, 550 Hz, a second each: picture 30 at 25 fps gives 30 /
                // 25 = 1, so 440. Time is counted from the start of the movie, so the wave runs on
                // across blocks.
                auto v = std::int16_t(std::lround(8000 * std::sin(2 * M_PI * (330 + 110 * (i / spec.fps % 3)) * t)));
                s[2 * k] = v;
                s[2 * k + 1] = v;
            }
            e.frame->pts = audioPts;
            audioPts += audioPerFrame;
            if (avcodec_send_frame(e.audio, e.frame) < 0 || !Drain(e, e.audio, e.audioStream)) {
                return Fail(error, "sound encoding failed");
            }
        }
    }
    // A null frame starts the flush; Drain then runs until EOF and collects any pictures held
    // back.
    avcodec_send_frame(e.video, nullptr);
    if (!Drain(e, e.video, e.videoStream)) {
        return Fail(error, "video encoding failed");
    }
    if (e.audio != nullptr) {
        avcodec_send_frame(e.audio, nullptr);
        Drain(e, e.audio, e.audioStream);
    }
    if (av_write_trailer(e.format) < 0) {
        return Fail(error, "cannot finish the file");
    }
    return true;
}

// A failure gives an empty vector, and its reason is dropped.
std::vector<std::uint8_t> MovieFileBytes(const MovieSpec& spec) {
    TempDir dir;
    std::string path = dir.File("movie.mov");
    if (!WriteMovieFile(path, spec)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace fixtures
