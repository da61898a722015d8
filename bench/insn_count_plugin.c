/* SPDX-License-Identifier: MIT
 *
 * A qemu-user plugin that counts the guest instructions a program executes
 * and writes the total to the file given as its argument:
 *     qemu-arm -plugin insn_count_plugin.so,out=FILE program ...
 * Built for the host. Only the few plugin API functions used are declared
 * here (qemu 7.2, plugin API version 1): Debian ships no qemu-plugin.h.
 */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_info_t;
typedef void (*tb_translated_cb)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*user_data_cb)(qemu_plugin_id_t id, void *user_data);

enum { QEMU_PLUGIN_INLINE_ADD_U64 = 0 };

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, tb_translated_cb cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, int op, void *ptr,
                                              uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, user_data_cb cb, void *user_data);

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int qemu_plugin_version = 1;

struct tally {
    uint64_t instructions; /* added to by the translated code itself */
    char out[4096];
};

/* qemu hands no user data to the translation callback, so the one tally of
 * this (single-threaded) run lives here. */
static struct tally *current;

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    /* Every execution of the block adds its instruction count. */
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64,
                                             &current->instructions, qemu_plugin_tb_n_insns(tb));
}

static void on_program_exit(qemu_plugin_id_t id, void *user_data)
{
    (void)id;
    struct tally *tally = user_data;
    FILE *out = fopen(tally->out, "w");
    if (out == NULL) {
        perror(tally->out);
        return;
    }
    fprintf(out, "%" PRIu64 "\n", tally->instructions);
    fclose(out);
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const struct qemu_info_t *info, int argc,
                                 char **argv)
{
    (void)info;
    if (argc != 1 || strncmp(argv[0], "out=", 4) != 0 || strlen(argv[0] + 4) >= 4096) {
        fprintf(stderr, "insn_count_plugin: give out=FILE\n");
        return -1;
    }
    current = calloc(1, sizeof *current);
    if (current == NULL)
        return -1;
    strcpy(current->out, argv[0] + 4);
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_program_exit, current);
    return 0;
}
