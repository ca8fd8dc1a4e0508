# Bash completion for inkpeek: options, the show and post commands, boards, games, the game's
# characters for --as, directories for -C and files for show.

# Directories (-d) or files (-f) starting with $2, blanks in their names kept.
_inkpeek_paths() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "$1" -- "${2//\\ / }")
}

# The words of $1 starting with $2.
_inkpeek_words() {
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

_inkpeek() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    local global_opts='-C --directory -g --game -h --help -V --version'
    local show_opts='--html --cp437 --color --color=auto --color=always --color=never'
    local post_opts='--as --garden --cp437'

    case $prev in
        -C|--directory)
            _inkpeek_paths -d "$cur"
            return
            ;;
        -g|--game)
            _inkpeek_words '1 2 3' "$cur"
            return
            ;;
        --as)
            # The game's characters, each as one word however many blanks it holds.
            local name
            local names=('Aladdin' 'Aragorn' 'Barak' "Barak's Crazy Mother!" 'Bartender' 'Halder'
                'Seth Able' 'Sparhawk' 'Turgon' 'Violet')
            COMPREPLY=()
            for name in "${names[@]}"; do
                [[ $name == "${cur//\\/}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done
            return
            ;;
    esac
    # An option's value after '=': bash splits "--color=al" into "--color", "=" and "al" when
    # '=' breaks words (its default), else it comes whole.
    local option='' value=$cur prefix=''
    if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        value=${cur#*=}
        prefix=$option=
    fi
    case $option in
        --color|--colour) _inkpeek_words 'auto always never' "$value" ;;
        --game) _inkpeek_words '1 2 3' "$value" ;;
        --directory) _inkpeek_paths -d "$value" ;;
    esac
    if [[ -n $option ]]; then
        local k
        for k in "${!COMPREPLY[@]}"; do COMPREPLY[k]=$prefix${COMPREPLY[k]}; done
        return
    fi

    # The command and how many operands came after it; an option's value is no operand.
    local i word command='' operands=0 ended=''
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1; continue ;;
                # A split-off "=value".
                =) ((i++)); continue ;;
                -C|-g|--as) ((i++)); continue ;;
                --directory|--game) [[ ${COMP_WORDS[i+1]} != = ]] && ((i++)); continue ;;
                -*) continue ;;
            esac
        fi
        if [[ -z $command ]]; then
            command=$word
        else
            ((operands++))
        fi
    done

    if [[ -z $ended && $cur == -* ]]; then
        case $command in
            show) _inkpeek_words "$show_opts $global_opts" "$cur" ;;
            post) _inkpeek_words "$post_opts $global_opts" "$cur" ;;
            '') _inkpeek_words "$global_opts" "$cur" ;;
        esac
        return
    fi
    case $command in
        '') _inkpeek_words 'show post' "$cur" ;;
        show) _inkpeek_paths -f "$cur" ;;
        post) ((operands == 0)) && _inkpeek_words 'tavern inn garden' "$cur" ;;
    esac
}
complete -F _inkpeek inkpeek
