/* Wall time of two commands, spawned in turn: A, B, A, B, ... `runs` times
   each after a few warm-up runs, each with standard input from its file and
   standard output and error to /dev/null. Prints the two medians in
   nanoseconds: "median_a median_b".

     interleaved_spawns RUNS INPUT_A PROGRAM_A INPUT_B PROGRAM_B */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* One run of `program` with standard input from `input`; its wall time in
   nanoseconds, from just before the spawn to the end of the wait. */
static long long timed_run(const char* program, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {(char*)program, NULL};
  const long long start = now_ns();
  pid_t pid;
  if (posix_spawn(&pid, program, &actions, NULL, argv, environ) != 0) {
    perror(program);
    exit(2);
  }
  int status;
  waitpid(pid, &status, 0);
  const long long took = now_ns() - start;
  posix_spawn_file_actions_destroy(&actions);
  return took;
}

static int compare(const void* a, const void* b) {
  const long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

static long long median(long long* v, int n) {
  qsort(v, (size_t)n, sizeof *v, compare);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s RUNS INPUT_A PROGRAM_A INPUT_B PROGRAM_B\n", argv[0]);
    return 2;
  }
  const int runs = atoi(argv[1]);
  if (runs < 1) return 2;
  long long* a = malloc(sizeof *a * (size_t)runs);
  long long* b = malloc(sizeof *b * (size_t)runs);
  for (int i = 0; i < 3; ++i) {
    timed_run(argv[3], argv[2]);
    timed_run(argv[5], argv[4]);
  }
  for (int i = 0; i < runs; ++i) {
    a[i] = timed_run(argv[3], argv[2]);
    b[i] = timed_run(argv[5], argv[4]);
  }
  printf("%lld %lld\n", median(a, runs), median(b, runs));
  return 0;
}
