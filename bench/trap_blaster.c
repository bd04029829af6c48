/* The load generator of bench/listen_bench.sh: sends COUNT copies of one pre-encoded datagram
 * to a loopback receiver at a paced rate, the same bytes and pacing for every receiver
 * measured.
 *
 * Usage: trap_blaster ADDRESS PORT FILE COUNT RATE
 *   ADDRESS  numeric IPv4 address;  FILE  the datagram's bytes (binary);
 *   RATE     datagrams per second, sent in bursts of RATE/1000 each millisecond.
 * Prints "sent COUNT in SECONDS s (RATE/s)". Exit status 0 when every datagram was handed to
 * the kernel, 1 otherwise, 2 on a usage error. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double seconds(const struct timespec* t) {
    return (double)t->tv_sec + (double)t->tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: trap_blaster ADDRESS PORT FILE COUNT RATE\n");
        return 2;
    }
    struct sockaddr_in to = {0};
    to.sin_family = AF_INET;
    to.sin_port = htons((unsigned short)atoi(argv[2]));
    if (inet_pton(AF_INET, argv[1], &to.sin_addr) != 1) return 2;
    unsigned char datagram[65536];
    FILE* file = fopen(argv[3], "rb");
    if (file == NULL) return 2;
    const size_t size = fread(datagram, 1, sizeof datagram, file);
    fclose(file);
    const long count = atol(argv[4]);
    const long rate = atol(argv[5]);
    if (size == 0 || count <= 0 || rate <= 0) return 2;

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 1;
    /* A burst a millisecond; a rate below 1000/s sends one datagram every few ticks. */
    const double perTick = (double)rate / 1000.0;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    struct timespec tick = start;
    long sent = 0;
    long failed = 0;
    double owed = 0;
    while (sent + failed < count) {
        owed += perTick;
        while (owed >= 1.0 && sent + failed < count) {
            if (sendto(fd, datagram, size, 0, (const struct sockaddr*)&to, sizeof to) ==
                (ssize_t)size) {
                ++sent;
            } else {
                ++failed;
            }
            owed -= 1.0;
        }
        tick.tv_nsec += 1000000;
        if (tick.tv_nsec >= 1000000000) {
            tick.tv_nsec -= 1000000000;
            ++tick.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, NULL);
    }
    struct timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double elapsed = seconds(&end) - seconds(&start);
    printf("sent %ld in %.3f s (%.0f/s)\n", sent, elapsed, elapsed > 0 ? (double)sent / elapsed : 0);
    close(fd);
    return failed == 0 ? 0 : 1;
}
