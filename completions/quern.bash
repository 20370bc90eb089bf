# bash completion for quern
_quern() {
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
        -o | --output | --preview-job | --report | --dump-job)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        --preview)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        -d | --dpi)
            mapfile -t COMPREPLY < <(compgen -W "203 300 600" -- "$cur")
            return
            ;;
        -P | --printer | --status)
            mapfile -t COMPREPLY < <(compgen -W "$(quern --list-printers 2>/dev/null | cut -f1)" -- "$cur")
            return
            ;;
        --title | --timeout)
            return
            ;;
        --data-format)
            mapfile -t COMPREPLY < <(compgen -W "text jsonl" -- "$cur")
            return
            ;;
        --records | --copies | --now)
            return
            ;;
        --verify-spec)
            mapfile -t COMPREPLY < <(compgen -W "retail-pos general-distribution gs1-datamatrix gs1-qr" -- "$cur")
            return
            ;;
        --codepage)
            mapfile -t COMPREPLY < <(compgen -W "CP950 BIG5 BIG5-HKSCS UTF-8 CP936 GBK GB18030 CP932 SHIFT_JIS CP949 CP1252 ISO-8859-1" -- "$cur")
            return
            ;;
        --label-size | --listen | --http | --idle-timeout | --keep | --max-job-bytes | \
            --max-labels | --max-connections | --connection-time | --max-picture-bytes | \
            --keep-bytes)
            return
            ;;
    esac
    # The folder after --preview-job's job file.
    if [[ $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --preview-job ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-o --output -d --dpi --codepage -P --printer --title --list-printers
            --timeout --status --require-ready --wait --failover-after-error
            --preview --preview-job --label-size --listen --http --idle-timeout --keep
            --max-job-bytes --max-labels --max-connections --connection-time
            --max-picture-bytes --keep-bytes
            --check --report --print --verify --verify-spec --dump --dump-job --force
            --header --data-format --records --copies --now
            -q --quiet -h --help --version" -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _quern quern
