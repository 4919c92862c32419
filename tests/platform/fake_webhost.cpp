// A stand-in for orrinvale-webhost that misbehaves as FAKE_WEBHOST_MODE
// says, for the plug-in side's fault handling:
//   wrong-version  answers the hello with another protocol version
//   junk           answers the hello, then sends a frame of an unknown kind,
//                  a known kind with a broken payload, and a good
//                  EnvironmentCreated; answers pings
//   oversized      answers the hello, then announces a frame over the limit
//   silent         never answers
// It leaves when its control socket closes.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/remote/frame_codec.h"
#include "platform/remote/message_codec.h"
#include "platform/remote/webhost_protocol.h"

namespace {

namespace wh = platform::webhost;

int ReceiveChannel(int control) {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))];
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = space;
  message.msg_controllen = sizeof space;
  if (recvmsg(control, &message, 0) <= 0) return -1;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  int fd = -1;
  if (header && header->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
  return fd;
}

template <class Message>
void Send(int fd, const Message& message) {
  std::string bytes;
  platform::AppendFrame(bytes, static_cast<std::uint32_t>(Message::kKind), platform::EncodeMessage(message));
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void SendRaw(int fd, std::uint32_t kind, const std::string& payload) {
  std::string bytes;
  platform::AppendFrame(bytes, kind, payload);
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const int control = std::atoi(argv[2]);
  const char* mode = std::getenv("FAKE_WEBHOST_MODE");
  const std::string behaviour = mode ? mode : "silent";
  const int channel = ReceiveChannel(control);
  if (channel < 0) return 1;
  if (behaviour == "wrong-version") {
    Send(channel, wh::Hello{wh::kProduct, wh::kProtocolVersion + 1});
  } else if (behaviour == "junk") {
    Send(channel, wh::Hello{wh::kProduct, wh::kProtocolVersion});
    SendRaw(channel, 9999, "whatever");
    SendRaw(channel, static_cast<std::uint32_t>(wh::Kind::kEnvironmentCreated), "xyz");
    Send(channel, wh::EnvironmentCreated{true});
  } else if (behaviour == "oversized") {
    Send(channel, wh::Hello{wh::kProduct, wh::kProtocolVersion});
    std::string header(platform::kFrameHeaderBytes, '\0');
    const std::uint32_t size = platform::kMaxFramePayloadBytes + 1;
    std::memcpy(header.data(), &size, sizeof size);
    (void)!send(channel, header.data(), header.size(), MSG_NOSIGNAL);
  }
  platform::FrameDecoder decoder;
  pollfd fds[2] = {{control, POLLIN, 0}, {channel, POLLIN, 0}};
  while (poll(fds, 2, -1) > 0) {
    if (fds[0].revents) {
      char byte;
      if (recv(control, &byte, 1, 0) <= 0) return 0;
    }
    if (fds[1].revents) {
      char buffer[4096];
      const ssize_t got = recv(channel, buffer, sizeof buffer, 0);
      if (got <= 0) fds[1].fd = -1;
      if (got > 0) decoder.Feed(buffer, static_cast<std::size_t>(got));
      platform::Frame frame;
      while (decoder.Next(frame) == platform::FrameDecoder::Result::kFrame) {
        if (behaviour == "junk" && frame.kind == static_cast<std::uint32_t>(wh::Kind::kPing)) {
          if (const auto ping = platform::DecodeMessage<wh::Ping>(frame.payload)) Send(channel, wh::Pong{ping->sequence});
        }
      }
    }
  }
  return 0;
}
